#!/bin/sh
# Without WINEPREFIX and without ~/.wine, our programs keep Tavrel's drive C
# in ~/.local/share/harvex, laid out as Wine lays out a prefix. Make it the
# first time, with a sample Tavrel home (config/sample-home) so that the
# window has something to show; an existing home is never touched.
set -e
cd "$(dirname "$0")/.."
[ -n "$WINEPREFIX" ] && exit 0
[ -d "$HOME/.wine" ] && exit 0
prefix="$HOME/.local/share/harvex"
if [ ! -e "$prefix/dosdevices/c:" ]; then
  mkdir -p "$prefix/dosdevices" "$prefix/drive_c"
  ln -s ../drive_c "$prefix/dosdevices/c:"
fi
if [ ! -e "$prefix/drive_c/tavrel" ]; then
  cp -R config/sample-home/tavrel "$prefix/drive_c/tavrel"
  find "$prefix/drive_c/tavrel" -name .keep -delete
  echo "Created a sample Tavrel home in $prefix/drive_c/tavrel (drive C:)"
fi
