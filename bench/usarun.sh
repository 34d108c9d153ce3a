#!/bin/sh
# Times the US stock run over 100 symbols against the local server behind a
# loopback proxy that delays every piece of data, and a plain curl download
# of the same pages through it, and prints the ratio:
#     sh bench/usarun.sh [runs] [delay in ms each way]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh curl >/dev/null
build/bin/bench_usarun "${1:-5}" "${2:-25}"
