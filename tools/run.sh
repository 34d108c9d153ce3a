#!/bin/sh
# Installs what is missing, builds, and starts the fetcher with the arguments
# given: URL, output file (Windows form, default c:\tavrel\line.txt), method.
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh
sh tools/prefix.sh
exec build/bin/Pelkor "$@"
