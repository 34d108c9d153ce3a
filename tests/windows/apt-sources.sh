#!/bin/sh
# The Windows build's own apt configuration (tools/windows/private-apt.sh),
# made from the machines' apt sources of apt-sources.cases and read by apt
# itself, offline, in temporary folders of the test's own:
#
#   sh tests/windows/apt-sources.sh tools/windows/private-apt.sh
#
# For every case apt must read the generated configuration without an error
# or a warning, see in it every suite and component the machine's own
# sources name (as deb-src), and nothing else, and agree that each release
# keeps the machine's options (the case's agrees.* entries, read before and
# after the generated file, would conflict otherwise).
set -u
gen=${1:?usage: sh tests/windows/apt-sources.sh tools/windows/private-apt.sh}
if ! command -v apt-get >/dev/null 2>&1; then
  echo "SKIP: apt-get is not installed; nothing here reads apt's source lists"
  exit 77
fi
cases=$(dirname "$0")/apt-sources.cases

tmp=$(mktemp -d "${TMPDIR:-/tmp}/apt-sources.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

# One folder a case: name, etc/sources.list, etc/sources.list.d/*,
# agrees.list, agrees.sources.
awk -v root="$tmp" '
function flush(   i, f, end) {
  if (file == "") return
  end = crlf ? "\r\n" : "\n"
  printf "" > file
  for (i = 1; i <= n; i++)
    printf "%s%s", line[i], ((i < n || !noeol) ? end : "") >> file
  close(file)
  file = ""
}
/^=== / {
  flush()
  dir = root "/" ++cases
  system("mkdir -p \"" dir "/etc/sources.list.d\" \"" dir "/keys\"")
  print substr($0, 5) > (dir "/name")
  close(dir "/name")
  printf "" > (dir "/etc/sources.list")
  close(dir "/etc/sources.list")
  next
}
/^--- / {
  flush()
  file = dir "/" ($2 ~ /^sources\.list/ ? "etc/" : "") $2
  noeol = crlf = 0
  for (i = 3; i <= NF; i++) { if ($i == "noeol") noeol = 1; if ($i == "crlf") crlf = 1 }
  n = 0
  next
}
file != "" {
  gsub(/@DIR@/, dir)
  if ($0 == "@SPACES@") $0 = "    "
  line[++n] = $0
}
END { flush() }
' "$cases" || exit 1

# The suites and components apt sees through configuration $1, and where
# they come from ($2: with the type of entry).
targets() {
  APT_CONFIG=$1 apt-get indextargets --no-release-info \
    --format "\$(REPO_URI) \$(RELEASE) \$(COMPONENT)${2:+ \$(TARGET_OF)}"
}

failed=0
fail() {
  echo "FAIL: $name: $*"
  failed=1
}

for c in "$tmp"/*/; do
  c=${c%/}
  name=$(cat "$c/name")
  # The keys the sources name, in the case's folder.
  grep -rho "$c/keys/[A-Za-z0-9._-]*" "$c" 2>/dev/null | sort -u | while read -r key; do
    : > "$key"
  done

  # The machine as it is: its apt reads its own sources.
  mkdir -p "$c/machine/lists/partial" "$c/machine/cache"
  cat > "$c/machine/apt.conf" <<EOF
Dir::Etc::sourcelist "$c/etc/sources.list";
Dir::Etc::sourceparts "$c/etc/sources.list.d";
Dir::State::Lists "$c/machine/lists";
Dir::Cache "$c/machine/cache";
EOF
  if ! targets "$c/machine/apt.conf" > "$c/machine/targets" 2> "$c/machine/errors" ||
    grep -q '^E:' "$c/machine/errors"; then
    fail "the machine's own apt does not read the case's sources:"
    cat "$c/machine/errors"
    continue
  fi
  # The build leaves out sources on a disc.
  grep -v '^cdrom:' "$c/machine/targets" | sort -u > "$c/machine/expected"

  if ! sh "$gen" "$c/gen" "$c/etc/sources.list" "$c/etc/sources.list.d" > "$c/gen.out" 2>&1; then
    fail "no configuration made:"
    cat "$c/gen.out"
    continue
  fi
  conf=$c/gen/apt.conf

  if ! targets "$conf" with-type > "$c/seen" 2> "$c/errors" || [ -s "$c/errors" ]; then
    fail "apt does not read the generated configuration cleanly:"
    cat "$c/errors"
    echo "generated:"
    cat "$c/gen/parts/"*
    continue
  fi
  if grep -qv ' deb-src$' "$c/seen"; then
    fail "sources other than deb-src:"
    grep -v ' deb-src$' "$c/seen"
  fi
  sed 's/ deb-src$//' "$c/seen" | sort -u > "$c/got"
  if ! cmp -s "$c/machine/expected" "$c/got"; then
    fail "the generated sources differ from the machine's (-machine +generated):"
    diff "$c/machine/expected" "$c/got" | sed -n 's/^</-/p; s/^>/+/p'
  fi

  for probe in "$c"/agrees.list "$c"/agrees.sources; do
    [ -f "$probe" ] || continue
    ext=${probe##*.}
    # Before the generated file (parts/machine.sources) and after it.
    for at in 0agrees zagrees; do
      cp "$probe" "$c/gen/parts/$at.$ext"
      if ! targets "$conf" > /dev/null 2> "$c/errors" || grep -q '^E:' "$c/errors"; then
        fail "$(basename "$probe") read $( [ $at = 0agrees ] && echo before || echo after) the generated file:"
        cat "$c/errors"
      fi
      rm -f "$c/gen/parts/$at.$ext"
    done
  done
done

[ $failed -eq 0 ] && echo "apt reads the generated configuration of every case"
exit $failed
