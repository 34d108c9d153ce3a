#!/bin/sh
# Without WINEPREFIX and without ~/.wine, our programs keep Tavrel's drive C
# in ~/.local/share/harvex, laid out as Wine lays out a prefix. Make it, with
# an empty Tavrel home, the first time.
set -e
[ -n "$WINEPREFIX" ] && exit 0
[ -d "$HOME/.wine" ] && exit 0
prefix="$HOME/.local/share/harvex"
[ -e "$prefix/dosdevices/c:" ] && exit 0
mkdir -p "$prefix/dosdevices" "$prefix/drive_c/tavrel/textdata"
ln -s ../drive_c "$prefix/dosdevices/c:"
echo "Created $prefix (drive C: is $prefix/drive_c)"
