#!/bin/sh
# Makes the Debian package in package/ of the build folder and checks it,
# lintian included (an error fails); prints its path last. Installs what is
# missing and builds build/ first; with a build folder as argument, packages
# that folder as it was built instead.
set -e
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  build=$1
else
  build=build
  sh tools/build.sh
fi
rm -f "$build"/package/harvex_*.deb
(cd "$build" && cpack -G DEB -B package) >"$build/package.log" 2>&1 || { cat "$build/package.log"; exit 1; }
deb=$(ls "$build"/package/harvex_*.deb)
sh tests/install/check-package.sh "$deb"
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
