#!/bin/sh
# Installs what is missing, builds, runs every test, and makes and checks
# the Debian package.
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh
(cd build && ctest --output-on-failure)
# The Debian package, made and checked as its own command makes it.
sh tools/package.sh
