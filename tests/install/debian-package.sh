#!/bin/sh
# Makes the Debian package of a build folder into a temporary folder, as the
# package command does, and checks it (check-package.sh).
#
#   sh debian-package.sh BUILD_FOLDER
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/harvex-cpack.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log"; exit 1; }
sh "$here/check-package.sh" "$(ls "$tmp"/out/harvex_*.deb)"
