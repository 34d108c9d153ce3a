#!/bin/sh
# What a dead site costs a run, and how soon a stop ends one:
#   sh bench/deadsite.sh [symbols] [time-out in seconds]
# The US run over `symbols` symbols (default 100) against a site that takes
# every connection and never answers, with the fetch time-out given (default
# 20 s, as a stand-in for the 120 s of a real run: the cost is three
# time-outs for each of the first two symbols, nothing for the rest). Then
# the same run stopped with SIGTERM five seconds in: the time from the
# signal to the end of the process.
set -e
cd "$(dirname "$0")/.."
symbols="${1:-100}"
timeout="${2:-20}"
harvex=build/bin/Harvex
[ -x "$harvex" ] || sh tools/build.sh

work=$(mktemp -d)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

# A site that takes connections and never says a word.
python3 - "$work/port" <<'EOF' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(256)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
while True:
    c, _ = s.accept()
    held.append(c)
EOF
server_pid=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
port=$(cat "$work/port")

mkdir -p "$work/prefix/dosdevices" "$work/prefix/drive_c/tavrel/usa" "$work/prefix/drive_c/tavrel/textdata"
ln -s ../drive_c "$work/prefix/dosdevices/c:"
printf '[directory]\r\ntext=c:\\tavrel\\textdata\r\nusa=c:\\tavrel\\usa\r\n[data]\r\nsakkyudate=5\r\n' \
  > "$work/prefix/drive_c/tavrel/tavrel.ini"
i=1
while [ "$i" -le "$symbols" ]; do
  printf 'S%03d,Symbol %d\r\n' "$i" "$i"
  i=$((i + 1))
done > "$work/prefix/drive_c/tavrel/Usa.Lst"
printf '[sites]\nYahooFinance=http://127.0.0.1:%s\n' "$port" > "$work/sites.ini"

# In a subshell that becomes Harvex itself, so that the signal reaches it.
run() {
  (exec env WINEPREFIX="$work/prefix" HARVEX_SITES="$work/sites.ini" HARVEX_DIALOGS=stderr \
    HARVEX_HTTP_TIMEOUT="$timeout" HARVEX_CONNECT_TIMEOUT="$timeout" XDG_STATE_HOME="$work/state" \
    "$harvex" --run usa >"$work/out" 2>"$work/err")
}

echo "US run, $symbols symbols, a site that never answers, time-out $timeout s:"
start=$(date +%s.%N)
rc=0
run || rc=$?
end=$(date +%s.%N)
echo "  exit code $rc, $(echo "$end - $start" | bc) s"
grep -c 'サイトが応答しません' "$work/out" | sed 's/^/  symbols given up without a fetch: /'

echo "The same run, SIGTERM after 5 s:"
(exec env WINEPREFIX="$work/prefix" HARVEX_SITES="$work/sites.ini" HARVEX_DIALOGS=stderr \
  HARVEX_HTTP_TIMEOUT="$timeout" HARVEX_CONNECT_TIMEOUT="$timeout" XDG_STATE_HOME="$work/state" \
  "$harvex" --run usa >"$work/out" 2>"$work/err") &
pid=$!
sleep 5
sent=$(date +%s.%N)
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
ended=$(date +%s.%N)
echo "  exit code $rc, ended $(echo "$ended - $sent" | bc) s after the signal"
