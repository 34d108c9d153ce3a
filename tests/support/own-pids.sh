#!/bin/sh
# Runs a test program where the only processes it can see are its own.
#
#   own-pids.sh PROGRAM [ARGUMENTS...]
#
# Harvex's clean-up command ends every process on the machine that is named
# like the fetcher, so a test of it would also end fetchers that a chart
# program, or another test run, has going at the time. In a PID namespace of
# its own, with /proc mounted for that namespace, the test sees (and can
# signal) nothing but what it started.
#
# The superuser's form is tried first, then the one an ordinary user may make
# through a user namespace. Where neither can be made, the program runs as it
# is, with HARVEX_PID_NAMESPACE=none; its tests that end fetchers then check
# what they can see and skip. Setting HARVEX_PID_NAMESPACE=none beforehand
# takes that path on purpose.
#
# Inside, a shell is the namespace's first process and the test runs as its
# child: the first process of a namespace ignores every signal it has no
# handler for and inherits every orphan, neither of which a test program
# expects, while the shell waits for it and reaps whatever else ends up there.
# --kill-child takes the whole namespace down with unshare, so a test that
# ctest gives up on leaves none of its fetcher copies running.

if [ $# -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi

if [ "${HARVEX_PID_NAMESPACE:-}" != none ] && command -v unshare >/dev/null 2>&1; then
    for form in "" "--user --map-root-user"; do
        # A namespace that cannot be made fails here, before the test runs,
        # where a failure cannot be confused with the test's own.
        # shellcheck disable=SC2086
        if unshare $form --pid --fork --mount-proc --kill-child true >/dev/null 2>&1; then
            HARVEX_PID_NAMESPACE=private
            export HARVEX_PID_NAMESPACE
            # shellcheck disable=SC2086
            exec unshare $form --pid --fork --mount-proc --kill-child \
                sh -c '"$@"; exit $?' own-pids "$@"
        fi
    done
fi

HARVEX_PID_NAMESPACE=none
export HARVEX_PID_NAMESPACE
exec "$@"
