#!/bin/sh
# Builds the Windows programs from the same sources, with Debian's mingw-w64
# and Debian's own source packages of Qt, libcurl, zlib and cpp-httplib:
#
#   sh tools/windows/build.sh          Pelkor.exe and the tests without widgets
#   sh tools/windows/build.sh --gui    also Harvex.exe with Qt Widgets
#
# Qt and libcurl are built once into a cache folder outside the clone
# (HARVEX_WINDOWS_CACHE, else ~/.cache/harvex-windows) and reused by later
# runs. The result is build-windows/dist/: the programs with every DLL they
# need beside them, ready to be copied into Tavrel's folder
# (HARVEX_WINDOWS_BUILD names another build folder).
set -e
cd "$(dirname "$0")/../.."
repo=$(pwd)

gui=OFF
for arg in "$@"; do
  case $arg in
    --gui) gui=ON ;;
    *) echo "usage: sh tools/windows/build.sh [--gui]" >&2; exit 2 ;;
  esac
done

cache=${HARVEX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/harvex-windows}
jobs=$(nproc 2>/dev/null || echo 2)
triple=x86_64-w64-mingw32
toolchain=$repo/tools/windows/mingw64.cmake

# The compiler with posix threads (std::thread and Qt's threads need it),
# Wine for the tests, dpkg-dev to unpack source packages, and the host's Qt
# tools (moc, rcc) that the cross build runs.
sh tools/deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  wine wine64 dpkg-dev qt6-base-dev-tools xz-utils

mkdir -p "$cache"
log() { echo "windows build: $*"; }

# Source packages come through an apt configuration of our own, made from
# the machine's own apt sources with their "deb" sources turned into
# "deb-src" (tools/windows/private-apt.sh); the system's apt configuration
# and lists are left alone.
apt_dir=$cache/apt
# Made once per build: source_of runs in a subshell ($(...)), so a shell
# variable would not outlive it; a stamp of this build's process does.
apt_stamp=$apt_dir/.ready-$$
private_apt() {
  [ -f "$apt_stamp" ] && return 0
  rm -rf "$apt_dir"
  sh "$repo/tools/windows/private-apt.sh" "$apt_dir"
  APT_CONFIG=$apt_dir/apt.conf apt-get -qq update
  touch "$apt_stamp"
}

# The suites the sources name (bookworm, bookworm-updates, ...).
suites() {
  sed -n 's/^Suites:[[:space:]]*//p' "$apt_dir"/parts/*.sources | tr ' ' '\n' | sed '/^$/d' | sort -u
}

# Unpacks Debian's source package $1 (with Debian's patches) into
# $cache/src/$1 and prints the folder.
source_of() {
  dest=$cache/src/$1
  if [ ! -f "$dest/.unpacked" ]; then
    private_apt
    rm -rf "$dest" "$cache/src/$1.download"
    mkdir -p "$cache/src/$1.download"
    # The newest version first; where a mirror lacks it (a security
    # update's source), the version of each suite in turn.
    (cd "$cache/src/$1.download" &&
      for want in "$1" $(suites | sed "s|^|$1/|"); do
        rm -f ./*
        APT_CONFIG=$apt_dir/apt.conf apt-get -qq source --download-only "$want" >/dev/null 2>&1 && break
      done &&
      dpkg-source --no-check -x ./*.dsc "$dest" >&2)
    rm -rf "$cache/src/$1.download" "$cache/src/"*.orig.*
    touch "$dest/.unpacked"
  fi
  echo "$dest"
}

# Each library is built once for the options written in its stamp.
deps=$cache/deps-$( [ "$gui" = ON ] && echo gui || echo core)
mkdir -p "$deps"
built() { [ -f "$deps/.$1" ] && [ "$(cat "$deps/.$1")" = "$2" ]; }

# zlib, for pages sent compressed (static: nothing more to ship).
zlib_opts="static"
if ! built zlib "$zlib_opts"; then
  log "zlib"
  src=$(source_of zlib)
  rm -rf "$cache/build-zlib" && mkdir -p "$cache/build-zlib" "$deps/include" "$deps/lib"
  # Debian's source has no Windows makefile; the library is these files.
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil; do
    $triple-gcc-posix -O2 -c "$src/$c.c" -o "$cache/build-zlib/$c.o"
  done
  $triple-ar rcs "$deps/lib/libz.a" "$cache/build-zlib"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$deps/include/"
  rm -rf "$cache/build-zlib"
  echo "$zlib_opts" > "$deps/.zlib"
fi

# libcurl with Schannel, Windows' own TLS and certificate store. No CA file
# of this machine is built in: Windows' store is the trust.
curl_opts="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR=$deps/include -DZLIB_LIBRARY=$deps/lib/libz.a
  -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF"
if ! built curl "$curl_opts"; then
  log "libcurl"
  src=$(source_of curl)
  rm -rf "$cache/build-curl"
  # shellcheck disable=SC2086
  cmake -S "$src" -B "$cache/build-curl" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$deps" $curl_opts >/dev/null
  cmake --build "$cache/build-curl" -j "$jobs" >/dev/null
  cmake --install "$cache/build-curl" >/dev/null
  echo "$curl_opts" > "$deps/.curl"
fi

# Qt, with the host's moc and rcc. Only what the programs use is built:
# Core and Test, and for --gui Gui, Widgets and Network.
qt_opts="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_gui=$gui -DFEATURE_widgets=$gui -DFEATURE_network=$gui
  -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_opengl=$gui -DFEATURE_openssl=OFF -DFEATURE_qmake=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_testlib=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_mimetype=OFF -DFEATURE_sharedmemory=OFF
  -DFEATURE_systemsemaphore=OFF -DFEATURE_filesystemwatcher=OFF"
# Debian's Qt source leaves out the tablet header (wintab.h) for licence
# reasons; without it the Windows platform plug-in builds without tablets.
# (That plug-in does not build without OpenGL, hence OpenGL with --gui.)
[ "$gui" = ON ] && qt_opts="$qt_opts -DFEATURE_tabletevent=OFF"
if ! built qt "$qt_opts"; then
  log "Qt ($( [ "$gui" = ON ] && echo "Core, Test, Gui, Widgets, Network" || echo "Core, Test"))"
  src=$(source_of qt6-base)
  qt_build=$cache/build-qt-$gui
  # A build cut short with the same options goes on where it stopped.
  if [ ! -f "$qt_build/.options" ] || [ "$(cat "$qt_build/.options")" != "$qt_opts" ]; then
    rm -rf "$qt_build"
    # shellcheck disable=SC2086
    cmake -S "$src" -B "$qt_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$deps" -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake $qt_opts >/dev/null
    echo "$qt_opts" > "$qt_build/.options"
  fi
  # Only the errors are shown: Qt's build prints thousands of lines.
  if ! cmake --build "$qt_build" -j "$jobs" > "$qt_build/build.log" 2>&1; then
    grep -E -A5 'error|FAILED' "$qt_build/build.log" | head -40 >&2
    exit 1
  fi
  cmake --install "$qt_build" >/dev/null
  rm -rf "$qt_build"
  echo "$qt_opts" > "$deps/.qt"
fi

# The test server's header-only form (Debian's library is for Linux).
if [ ! -f "$deps/include/httplib.h" ]; then
  src=$(source_of cpp-httplib)
  cp "$src/httplib.h" "$deps/include/"
fi

log "Harvex and Pelkor"
out=${HARVEX_WINDOWS_BUILD:-$repo/build-windows}
HARVEX_WINDOWS_DEPS=$deps cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DHARVEX_GUI=$gui -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="sh;$repo/tools/windows/wine-run.sh;$out/wineprefix" >/dev/null
HARVEX_WINDOWS_DEPS=$deps cmake --build "$out" -j "$jobs"

# The DLLs a program or library needs, from the mingw runtime and $deps
# (the system's own DLLs are found in neither and stay out).
runtime_dirs="$deps/bin $(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
  $(dirname "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)")"
needed() {
  $triple-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
# Copies $1 and, one after another, every DLL it needs into folder $2.
with_dlls() {
  [ "$(cd "$(dirname "$1")" && pwd)" = "$(cd "$2" && pwd)" ] || cp "$1" "$2/"
  queue=$1
  while [ -n "$queue" ]; do
    next=""
    for file in $queue; do
      for dll in $(needed "$file"); do
        [ -f "$2/$dll" ] && continue
        for dir in $runtime_dirs; do
          if [ -f "$dir/$dll" ]; then
            cp "$dir/$dll" "$2/"
            next="$next $2/$dll"
            break
          fi
        done
      done
    done
    queue=$next
  done
}

# The tests run from the build's bin folder, so its DLLs go there too.
for exe in "$out"/bin/*.exe; do
  with_dlls "$exe" "$out/bin"
done

dist=$out/dist
rm -rf "$dist"
mkdir -p "$dist/config"
with_dlls "$out/bin/Pelkor.exe" "$dist"
# The console program for consoles, scheduled tasks and the tests under
# Wine; Qt Core only, so it is in every build.
with_dlls "$out/bin/harvex-run.exe" "$dist"
cp config/sites.ini config/closures.ini "$dist/config/"
if [ "$gui" = ON ]; then
  with_dlls "$out/bin/Harvex.exe" "$dist"
  # Qt's plug-ins sit beside the program, where Qt looks first.
  for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll; do
    if [ -f "$deps/plugins/$plugin" ]; then
      mkdir -p "$dist/$(dirname "$plugin")"
      with_dlls "$deps/plugins/$plugin" "$dist/$(dirname "$plugin")"
      # A plug-in's own DLLs are the program's: one copy, beside it.
      for dll in "$dist/$(dirname "$plugin")"/*.dll; do
        [ "$(basename "$dll")" = "$(basename "$plugin")" ] && continue
        [ -f "$dist/$(basename "$dll")" ] || mv "$dll" "$dist/"
        rm -f "$dll"
      done
    fi
  done
  # Qt's own Japanese texts for the standard dialogs, beside the program,
  # where Harvex looks for them first: Debian's file (qt6-translations-l10n,
  # installed with the other packages) is of the same Qt as the one built
  # here from Debian's source.
  cp /usr/share/qt6/translations/qtbase_ja.qm "$dist/"
fi
# Debugging symbols stay in the build folder; the copy is for users.
find "$dist" -name '*.exe' -o -name '*.dll' | while read -r f; do
  $triple-strip --strip-unneeded "$f"
done

# With the window, the zip a Windows user installs from: dist/ with a
# README, the licence texts and where the sources are, in one folder named
# after the version.
if [ "$gui" = ON ]; then
  sh tools/deps.sh zip
  version=$(cat "$out/version.txt")
  name=Harvex-$version-win64
  stage=$out/zip
  rm -rf "$stage" "$out/$name.zip"
  mkdir -p "$stage/$name/licenses"
  cp -R "$dist/." "$stage/$name/"
  # The texts are read on Windows by people, in Notepad or with "type" in a
  # console: Shift-JIS with CR LF, as every text file of Tavrel's, reads
  # right in both on a Japanese Windows of any age (UTF-8 does not in a
  # console of code page 932, nor without a BOM in older Notepads). iconv
  # fails on a character Shift-JIS lacks, and so does the build.
  text_for_windows() { # FILE TARGET: UTF-8 with LF to Shift-JIS with CR LF
    iconv -f UTF-8 -t CP932 "$1" > "$2.sjis"
    sed 's/$/\r/' "$2.sjis" > "$2"
    rm -f "$2.sjis"
  }
  # The licence texts as their authors wrote them (ASCII or UTF-8), with
  # the CR LF line ends Notepad wants.
  licence() { # FILE TARGET
    mkdir -p "$(dirname "$2")"
    sed 's/\r$//; s/$/\r/' "$1" > "$2"
  }
  qt_src=$(source_of qt6-base)
  curl_src=$(source_of curl)
  zlib_src=$(source_of zlib)
  lic=$stage/$name/licenses
  licence "$qt_src/LICENSES/LGPL-3.0-only.txt" "$lic/qt6-base/LGPL-3.0-only.txt"
  licence "$qt_src/LICENSES/GPL-3.0-only.txt" "$lic/qt6-base/GPL-3.0-only.txt"
  # Debian's copyright files name every author of the code built in,
  # Qt's bundled third-party code too, with its licence.
  licence "$qt_src/debian/copyright" "$lic/qt6-base/copyright.txt"
  licence "$curl_src/COPYING" "$lic/curl/COPYING.txt"
  licence "$curl_src/debian/copyright" "$lic/curl/copyright.txt"
  licence "$zlib_src/LICENSE" "$lic/zlib/LICENSE.txt"
  licence "$zlib_src/debian/copyright" "$lic/zlib/copyright.txt"
  # The mingw runtime DLLs (libstdc++, libgcc, winpthreads).
  licence /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$lic/gcc-mingw-w64/copyright.txt"
  licence /usr/share/doc/mingw-w64-common/copyright "$lic/mingw-w64/copyright.txt"
  licence packaging/copyright "$lic/Harvex/copyright.txt"
  # Which source packages, in which versions, this build used.
  for src in "$qt_src" "$curl_src" "$zlib_src"; do
    echo "  $(dpkg-parsechangelog -l "$src/debian/changelog" -S Source)" \
      "$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)"
  done > "$stage/packages.txt"
  for binary in gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev; do
    echo "  $(dpkg-query -W -f='${source:Package} ${source:Version}' "$binary")"
  done >> "$stage/packages.txt"
  commit=$(git describe --always --dirty --abbrev=12 2>/dev/null || true)
  ours="Harvex developers <harvex@users.noreply.github.com> に請求してください（版 $version${commit:+、コミット $commit}）。"
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt > "$stage/README.txt"
  text_for_windows "$stage/README.txt" "$stage/$name/README.txt"
  awk -v version="$version" -v ours="$ours" -v list="$stage/packages.txt" \
    '{ gsub(/@VERSION@/, version); gsub(/@SOURCE@/, ours) }
     /^@PACKAGES@$/ { while ((getline line < list) > 0) print line; next }
     { print }' \
    packaging/windows/SOURCE.txt > "$stage/SOURCE.txt"
  text_for_windows "$stage/SOURCE.txt" "$lic/SOURCE.txt"
  rm -f "$stage/README.txt" "$stage/SOURCE.txt" "$stage/packages.txt"
  # The same zip from the same commit: every file dated as the commit, no
  # owners or other extra fields.
  epoch=$(git log -1 --format=%ct 2>/dev/null || true)
  [ -n "$epoch" ] && find "$stage" -exec touch -h -d "@$epoch" {} +
  (cd "$stage" && find "$name" | LC_ALL=C sort | zip -q -X -9 "$out/$name.zip" -@)
  rm -rf "$stage"
  log "zip: $out/$name.zip"
fi

# The tests' own Wine prefix: drive C of it is theirs to write.
if [ ! -d "$out/wineprefix/drive_c" ]; then
  log "Wine prefix for the tests"
  WINEPREFIX=$out/wineprefix WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$out/wineprefix wineserver -w || true
fi
log "done: $dist"
