#!/bin/sh
# Harvex's window as an X11 desktop sees it, under Xvfb: its class is the
# desktop entry's StartupWMClass, by which a dock matches the window to the
# launcher it was started from, and it carries Harvex's own icon in the
# small and large sizes. Skipped (exit code 77) where Xvfb or the X tools
# are missing.
#
#   sh window-identity.sh HARVEX DESKTOP_ENTRY SAMPLE_HOME
set -eu
harvex=$1
desktop=$2
sample=$3
for tool in xvfb-run xauth xprop xwininfo; do
  command -v "$tool" >/dev/null 2>&1 \
    || { echo "SKIP: $tool is not installed (Debian's xvfb, xauth and x11-utils)"; exit 77; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/harvex-identity.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A Tavrel home and a home folder of the test's own: nothing of the user's
# is seen or written.
mkdir -p "$tmp/prefix/dosdevices" "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp -R "$sample" "$tmp/prefix/drive_c"
ln -s ../drive_c "$tmp/prefix/dosdevices/c:"

# Inside the X server: starts Harvex, waits for its window, writes what
# the window manager would read of it, and ends the Harvex it started.
cat >"$tmp/look.sh" <<'LOOK'
harvex=$1
out=$2
"$harvex" >"$out/harvex.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xwininfo -root -tree | awk '/"Harvex Ver 1\.5"/ { print $1; exit }')
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$window" ]; then
  xprop -id "$window" WM_CLASS >"$out/class"
  xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' >"$out/icons" || true
fi
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
LOOK

env -u WAYLAND_DISPLAY -u DISPLAY -u XDG_DATA_HOME -u HARVEX_SITES \
  HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/config" \
  XDG_RUNTIME_DIR="$tmp/runtime" WINEPREFIX="$tmp/prefix" HARVEX_DIALOGS=stderr \
  HARVEX_PAUSE_SCALE=0 QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" sh "$tmp/look.sh" "$harvex" "$tmp" \
  || fail "xvfb-run ended with an error"

if [ ! -s "$tmp/class" ]; then
  cat "$tmp/harvex.log" 2>/dev/null || true
  fail "no window titled \"Harvex Ver 1.5\" appeared"
else
  # WM_CLASS(STRING) = "instance", "class"
  class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' "$tmp/class")
  wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop")
  [ -n "$wanted" ] || fail "$(basename "$desktop") has no StartupWMClass"
  [ "$class" = "$wanted" ] \
    || fail "the window's class is \"$class\" ($(cat "$tmp/class")), the desktop entry's StartupWMClass \"$wanted\""
  for size in 16 128; do
    grep -qF "Icon ($size x $size)" "$tmp/icons" || fail "the window has no icon of $size x $size"
  done
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "window identity: class $class; $(tr '\n' ' ' <"$tmp/icons")"
