#!/bin/sh
# Times 300 HTTPS pages from one site fetched one after another through a
# delaying loopback proxy, against one curl process fetching the same pages:
#     sh bench/fetches.sh [runs] [delay in ms each way]
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh curl >/dev/null
build/bin/bench_fetches "${1:-3}" "${2:-25}"
