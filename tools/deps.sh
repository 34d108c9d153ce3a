#!/bin/sh
# Installs the Debian 12 packages the build and the tests need, when missing,
# and any further packages named on the command line.
set -e
packages="cmake g++ ninja-build pkg-config git openssl ca-certificates dbus-daemon
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libcurl4-openssl-dev libcpp-httplib-dev
  dpkg-dev file lintian appstream desktop-file-utils librsvg2-bin qt6-translations-l10n
  xvfb xauth x11-utils $*"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
