#!/bin/sh
# The window during the text data run and the US stock run (100 symbols),
# each through a loopback proxy that delays every piece of data: the median
# time of each run from its button to its closing text, and the longest time
# the window's event loop did not turn meanwhile:
#     sh bench/runwindow.sh [runs] [delay in ms each way]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh curl >/dev/null
build/bin/bench_runwindow "${1:-5}" "${2:-25}"
