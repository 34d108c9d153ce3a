#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh
cd build
ctest --output-on-failure
