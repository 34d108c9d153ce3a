#!/bin/sh
# Times Harvex --check over ten text data files and 500 US files of 5,000
# rows each, generated into a temporary folder and read from the page cache:
#     sh bench/check.sh [checks]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh >/dev/null
build/bin/bench_check "${1:-11}"
