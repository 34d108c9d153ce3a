#!/bin/sh
# Pictures of every page of Harvex's window, taken under Xvfb on a copy of
# the sample Tavrel home: tests/screenshots.sh [output folder]
set -e
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
sh tools/build.sh xvfb xauth fonts-noto-cjk
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/dosdevices"
cp -R config/sample-home "$prefix/drive_c"
ln -s ../drive_c "$prefix/dosdevices/c:"
WINEPREFIX="$prefix" HARVEX_DIALOGS=stderr xvfb-run -a -s "-screen 0 1024x768x24" \
  build/bin/harvex_screenshots "$out"
echo "Pictures in $out"
