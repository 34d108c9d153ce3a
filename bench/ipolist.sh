#!/bin/sh
# Times building the IPO code list from a saved 100-row page:
#     sh bench/ipolist.sh [builds]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh >/dev/null
build/bin/bench_ipolist "${1:-21}"
