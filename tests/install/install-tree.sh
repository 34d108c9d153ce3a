#!/bin/sh
# The tree that `cmake --install` makes, in a temporary prefix: every file
# where a desktop and the programs look for it, both programs answering from
# there, and the installed Harvex making its sample Tavrel home and reading
# its sites file from share/harvex/ (never the build folder's copy), as the
# installed harvex-run does.
#
#   sh install-tree.sh BUILD_FOLDER VERSION
set -eu
build=$1
version=$2
app=io.github.harvex.Harvex

tmp=$(mktemp -d "${TMPDIR:-/tmp}/harvex-install.XXXXXX")
harvex_pid=""
cleanup() {
  [ -n "$harvex_pid" ] && kill "$harvex_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
usr=$tmp/usr

# What goes where.
for path in \
  bin/Harvex:x bin/harvex-run:x bin/Pelkor:x \
  share/harvex/sites.ini:f \
  share/harvex/sample-home/tavrel/tavrel.ini:f \
  share/harvex/sample-home/tavrel/TextFile.lst:f \
  share/harvex/sample-home/tavrel/IPO:d \
  share/applications/$app.desktop:f \
  share/icons/hicolor/scalable/apps/$app.svg:f \
  share/icons/hicolor/16x16/apps/$app.png:f share/icons/hicolor/32x32/apps/$app.png:f \
  share/icons/hicolor/48x48/apps/$app.png:f share/icons/hicolor/64x64/apps/$app.png:f \
  share/icons/hicolor/128x128/apps/$app.png:f share/icons/hicolor/256x256/apps/$app.png:f \
  share/metainfo/$app.metainfo.xml:f \
  share/doc/harvex/copyright:f \
  share/doc/harvex/changelog.gz:f \
  share/man/man1/Harvex.1.gz:f share/man/man1/harvex-run.1.gz:f share/man/man1/Pelkor.1.gz:f
do
  file=${path%:*}
  case ${path##*:} in
    x) [ -f "$usr/$file" ] && [ -x "$usr/$file" ] || fail "$file is not an installed program" ;;
    f) [ -f "$usr/$file" ] || fail "$file is missing" ;;
    d) [ -d "$usr/$file" ] || fail "folder $file is missing" ;;
  esac
done
# Only the three programs, none of the tests or benchmarks built beside them.
extra=$(ls "$usr/bin" | grep -vx -e Harvex -e harvex-run -e Pelkor || true)
[ -z "$extra" ] || fail "bin/ holds more than the three programs: $extra"
! find "$usr" -name .keep | grep -q . || fail "the placeholders of empty folders were installed"

# The desktop's view: a valid entry that names an installed icon and
# program, the metainfo that the software centres accept, both naming the
# same application.
desktop=$usr/share/applications/$app.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app.desktop"
for line in 'Name=Harvex' 'Name[ja]=Harvex データ収集' 'Categories=Office;Finance;' \
            "Icon=$app" 'Exec=Harvex' 'Type=Application'; do
  grep -qxF "$line" "$desktop" || fail "$app.desktop lacks the line $line"
done
metainfo=$usr/share/metainfo/$app.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" >"$tmp/appstream.log" 2>&1 \
  || { cat "$tmp/appstream.log"; fail "appstreamcli rejects the metainfo"; }
grep -qF "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch $app.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" \
  || fail "the metainfo has no release $version"
[ "$(gzip -dc "$usr/share/doc/harvex/changelog.gz" | head -n 1 | sed 's/^harvex (\([^)]*\)).*/\1/')" = "$version" ] \
  || fail "the change log does not begin with version $version"

# The programs run from the installed tree, with a home, a state folder and
# no display of their own; nothing of the user's is seen. The program takes
# the place of the subshell it is called in (exec), so that the process the
# test ends is the program itself.
home=$tmp/home
mkdir -p "$home"
run() {
  exec env -u WINEPREFIX -u HARVEX_SITES -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME \
    HOME="$home" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/config" \
    XDG_RUNTIME_DIR="$tmp/runtime" HARVEX_DIALOGS=stderr QT_QPA_PLATFORM=offscreen \
    HARVEX_PAUSE_SCALE=0 HARVEX_TODAY=2025-01-16 "$@"
}
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
for program in Pelkor Harvex harvex-run; do
  said=$(run "$usr/bin/$program" --version 2>&1) || fail "$program --version ended with an error"
  [ "$said" = "$program $version" ] || fail "$program --version said \"$said\", not \"$program $version\""
done

# Started from the menu by a user without Wine, the installed Harvex makes
# its sample home from share/harvex/ before it shows its window.
# Starts the installed Harvex with its output into $2, waits at most 30 s
# until the test "$1" holds (or Harvex has ended), then ends it.
harvex_until() {
  (run "$usr/bin/Harvex") >"$2" 2>&1 &
  harvex_pid=$!
  for _ in $(seq 1 300); do
    eval "$1" && break
    kill -0 "$harvex_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$harvex_pid" 2>/dev/null || true
  wait "$harvex_pid" 2>/dev/null || true
  harvex_pid=""
}
made=$home/.local/share/harvex/drive_c/tavrel
harvex_until '[ -d "$made" ]' "$tmp/window.log"
if [ -d "$made" ]; then
  diff -r -x .keep "$usr/share/harvex/sample-home/tavrel" "$made" >"$tmp/diff.log" 2>&1 \
    || { cat "$tmp/diff.log"; fail "the sample home differs from share/harvex/sample-home"; }
  [ "$(readlink "$home/.local/share/harvex/dosdevices/c:")" = ../drive_c ] \
    || fail "drive C: of Harvex's own prefix is not its drive_c folder"
  # Drive Z: is the whole file system, as in a prefix Wine makes; a prefix
  # made without it gets it at the next start.
  drive_z=$home/.local/share/harvex/dosdevices/z:
  [ "$(readlink "$drive_z")" = / ] || fail "drive Z: of Harvex's own prefix is not /"
  rm -f "$drive_z"
  harvex_until '[ -L "$drive_z" ]' "$tmp/window2.log"
  [ "$(readlink "$drive_z")" = / ] || { cat "$tmp/window2.log"; fail "a prefix made without drive Z: did not get it"; }
else
  cat "$tmp/window.log"
  fail "the installed Harvex made no sample home"
fi

# The installed sites file is the one a run reads, for both programs that
# run without a window: every site moved to a loopback port where nobody
# answers, a text run fails its fetches there and the run log names that
# address.
sed -i 's#=https\?://.*#=http://127.0.0.1:9#' "$usr/share/harvex/sites.ini"
if [ -d "$made" ]; then
  for program in Harvex harvex-run; do
    rm -f "$tmp/state/harvex/harvex.log"
    rc=0
    (run timeout 120 "$usr/bin/$program" --run text) >"$tmp/run.log" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || { cat "$tmp/run.log"; fail "$program's text run ended with $rc, not 1 (fetches failed)"; }
    grep -q 'http://127\.0\.0\.1:9/' "$tmp/state/harvex/harvex.log" 2>/dev/null \
      || { cat "$tmp/run.log"; fail "$program's run did not fetch from the sites of share/harvex/sites.ini"; }
  done
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "install tree: all checks passed"
