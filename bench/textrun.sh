#!/bin/sh
# Times the whole text data run against the local server and a plain curl
# download of the same pages, and prints the ratio: bench/textrun.sh [runs]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh curl >/dev/null
build/bin/bench_textrun "${1:-9}"
