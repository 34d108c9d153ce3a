#!/bin/sh
# Installs what is missing, builds, and starts Harvex (arguments are passed
# on: "newtest" shows every page, "usa" and "text" open on the US or the
# text page).
set -e
cd "$(dirname "$0")/.."
# Japanese fonts, so that the window can show its texts.
sh tools/build.sh fonts-noto-cjk
exec build/bin/Harvex "$@"
