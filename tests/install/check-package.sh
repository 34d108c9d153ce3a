#!/bin/sh
# Checks a built harvex_*.deb: its control fields, with Depends computed from
# the programs' libraries (and Qt's Japanese texts) and a short and a long
# description; its files (only under /usr, owned by root, nothing of the
# build besides the three programs); the programs in it answering with the
# package's version; the change log and metainfo naming the same version;
# and lintian without errors. Prints lintian's findings.
#
#   sh check-package.sh PACKAGE.deb
set -eu
deb=$1
app=io.github.harvex.Harvex

tmp=$(mktemp -d "${TMPDIR:-/tmp}/harvex-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields.
[ "$(field Package)" = harvex ] || fail "Package is \"$(field Package)\""
version=$(field Version)
[ -n "$version" ] || fail "no Version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is \"$(field Architecture)\""
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libcurl4 \
               qt6-translations-l10n; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$library\( \|$\)" \
    || fail "Depends does not name $library: $depends"
done
summary=$(field Description | head -n 1)
long_lines=$(field Description | tail -n +2 | grep -c '^ [^ ]' || true)
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "the short description is missing or too long: $summary"
[ "$long_lines" -ge 2 ] || fail "the long description is missing"

# Files, as dpkg would unpack them.
dpkg-deb -c "$deb" >"$tmp/contents"
for file in usr/bin/Harvex usr/bin/harvex-run usr/bin/Pelkor usr/share/harvex/sites.ini \
            usr/share/harvex/sample-home/tavrel/tavrel.ini \
            usr/share/applications/$app.desktop usr/share/icons/hicolor/scalable/apps/$app.svg \
            usr/share/icons/hicolor/16x16/apps/$app.png usr/share/icons/hicolor/256x256/apps/$app.png \
            usr/share/metainfo/$app.metainfo.xml \
            usr/share/doc/harvex/copyright usr/share/doc/harvex/changelog.gz \
            usr/share/man/man1/Harvex.1.gz usr/share/man/man1/harvex-run.1.gz usr/share/man/man1/Pelkor.1.gz; do
  grep -q " \./$file\$" "$tmp/contents" || fail "the package lacks /$file"
done
awk '{ print $6 }' "$tmp/contents" | grep -v -e '^\./$' -e '^\./usr/' >"$tmp/outside" || true
[ ! -s "$tmp/outside" ] || fail "files outside /usr: $(cat "$tmp/outside")"
awk '$2 != "root/root"' "$tmp/contents" >"$tmp/owners"
[ ! -s "$tmp/owners" ] || fail "files not owned by root: $(cat "$tmp/owners")"
programs=$(awk '$6 ~ /^\.\/usr\/bin\/./ { print $6 }' "$tmp/contents" | LC_ALL=C sort | tr '\n' ' ')
[ "$programs" = "./usr/bin/Harvex ./usr/bin/Pelkor ./usr/bin/harvex-run " ] || fail "/usr/bin holds $programs"
for program in Harvex harvex-run Pelkor; do
  grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" "$tmp/contents" || fail "$program is not mode 755"
done

# The unpacked tree is an installed tree: the programs answer with the
# package's version, and the change log and metainfo name it as well.
dpkg-deb -x "$deb" "$tmp/root"
for program in Pelkor Harvex harvex-run; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp" XDG_STATE_HOME="$tmp/state" \
         QT_QPA_PLATFORM=offscreen "$tmp/root/usr/bin/$program" --version 2>&1) \
    || fail "$program --version ended with an error"
  [ "$said" = "$program $version" ] || fail "$program --version said \"$said\", package version $version"
done
gzip -dc "$tmp/root/usr/share/doc/harvex/changelog.gz" | head -n 1 | grep -qF "harvex ($version)" \
  || fail "the change log does not begin with version $version"
grep -qF "<release version=\"$version\"" "$tmp/root/usr/share/metainfo/$app.metainfo.xml" \
  || fail "the metainfo has no release $version"
for program in Harvex harvex-run; do
  file "$tmp/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done

# lintian: errors fail, warnings are shown.
if lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1; then
  cat "$tmp/lintian"
else
  cat "$tmp/lintian"
  fail "lintian reports errors"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "$deb: all checks passed"
