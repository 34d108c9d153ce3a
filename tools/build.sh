#!/bin/sh
# Configures and builds into build/ (relative to the repository); packages
# named on the command line are installed beside the usual ones.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh "$@"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
