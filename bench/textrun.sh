#!/bin/sh
# Times the whole text data run against the local server and a plain curl
# download of the same pages, and prints the ratio: bench/textrun.sh [runs]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh >/dev/null
command -v curl >/dev/null || { echo "curl is missing (apt-get install curl)"; exit 1; }
build/bin/bench_textrun "${1:-9}"
