#!/bin/sh
# Times the data page from choosing a 10,000-row file to its chart painted
# and its last rows shown (offscreen): sh bench/datapage.sh [runs]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh >/dev/null
QT_QPA_PLATFORM=offscreen build/bin/bench_datapage "${1:-21}"
