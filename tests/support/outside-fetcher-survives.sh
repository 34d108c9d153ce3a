#!/bin/sh
# A fetcher that some other program has running must outlive the tests that
# end every fetcher they find.
#
#   outside-fetcher-survives.sh OWN_PIDS TEST_PROGRAM...
#
# Starts a long sleep copied under the fetcher's name, runs each test program
# through OWN_PIDS (support/own-pids.sh) and fails when a test fails or when
# that fetcher has been ended. Where no private namespace can be made, the
# tests skip their fetcher-ending cases, and the fetcher has to survive that
# just the same.

if [ $# -lt 2 ]; then
    echo "usage: $0 OWN_PIDS TEST_PROGRAM..." >&2
    exit 2
fi
own_pids=$1
shift

dir=$(mktemp -d) || exit 1
outside=
# shellcheck disable=SC2317 # run by the traps below
cleanup() {
    if [ -n "$outside" ]; then
        kill -9 "$outside" 2>/dev/null
        wait "$outside" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fetcher=$(cd "$dir" && pwd -P)/Pelkor
cp "$(command -v sleep)" "$fetcher" && chmod u+x "$fetcher" || exit 1
"$fetcher" 300 </dev/null >/dev/null 2>&1 &
outside=$!

# Alive and still our copy: an ended process that has not been waited for
# keeps its number, but no longer shows its program.
running() {
    [ "$(readlink "/proc/$outside/exe" 2>/dev/null)" = "$fetcher" ]
}

tries=0
until running; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ]; then
        echo "the outside fetcher $fetcher did not start" >&2
        exit 1
    fi
    sleep 0.1
done
echo "outside fetcher: $outside $fetcher"

status=0
for program in "$@"; do
    echo "--- $program"
    if ! sh "$own_pids" "$program"; then
        echo "FAIL: $program failed" >&2
        status=1
    fi
    if ! running; then
        echo "FAIL: $program ended the fetcher $outside that it did not start" >&2
        exit 1
    fi
done
echo "outside fetcher $outside is still running"
exit "$status"
