#!/bin/sh
# Installs what is missing, builds, and starts Harvex (arguments are passed
# on: "newtest" shows every page, "usa" and "text" choose a run mode).
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh
sh tools/prefix.sh
exec build/bin/Harvex "$@"
