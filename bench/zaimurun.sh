#!/bin/sh
# Times the financial results run over 4,000 companies (three pages each)
# against the local server behind a loopback proxy that delays every piece
# of data, and a plain curl download of the same pages through it; prints
# the ratio and the run's resident memory as it goes:
#     sh bench/zaimurun.sh [runs] [delay in ms each way] [companies]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh curl >/dev/null
build/bin/bench_zaimurun "${1:-3}" "${2:-2}" "${3:-4000}"
