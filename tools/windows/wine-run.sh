#!/bin/sh
# Runs a Windows test program under Wine, in the build's own Wine prefix
# (made by tools/windows/build.sh), never in the user's: what the tests do to
# drive C happens in a prefix that exists for them.
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -e
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Drive C of this prefix is scratch space for the tests.
export HARVEX_TEST_SCRATCH_C=1
# Wine keeps the Unix QT_* variables from Windows programs and hands
# WINEQT_* on under the QT_ name instead.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$name=\"\$$name\""
done
# Qt writes its messages to the debugger when it sees no console; the test
# output must reach CTest.
export WINEQT_FORCE_STDERR_LOGGING=1
status=0
wine "$@" || status=$?
# Whatever the test left in the prefix ends with it: Wine keeps console
# hosts of ended programs, and its server, running otherwise (CTest runs
# one test at a time).
wineserver -k 2>/dev/null || true
exit $status
