#!/bin/sh
# Makes an apt configuration of our own in folder DIR, through which
# tools/windows/build.sh fetches Debian's source packages without touching
# the system's apt configuration or lists:
#
#   sh tools/windows/private-apt.sh DIR [SOURCES_LIST [SOURCES_PARTS]]
#
# SOURCES_LIST and SOURCES_PARTS are the machine's apt sources (the file of
# one-line entries and the folder of .list and .sources files); by default
# the ones the machine's apt reads. DIR gets apt.conf (for APT_CONFIG),
# parts/machine.sources, and empty lists and cache folders.
#
# Every "deb" or "deb-src" source of the machine becomes a "deb-src" source
# here. apt keeps one release per URI and suite, and some of its options
# (Signed-By, Trusted, Check-Valid-Until, ...) belong to that release: two
# entries naming the same URI and suite with different values make apt
# refuse the whole list ("Conflicting values set for option ..."), and the
# same suite and component twice makes it warn. Its one lenience is that an
# entry without Signed-By may come before one with it: so Debian 12's
# sources.list and debian.sources may name one mirror with the key on one
# side only. A plain copy of both in one folder puts debian.sources first
# and breaks that order. So the entries are merged: one stanza per URI and
# suite, with every component any entry names, and for each option the
# value of the first entry, in apt's own reading order, that sets it. On a
# machine whose apt reads its sources, that is the value apt itself uses,
# whichever kind of file names it. Options of single entries (Architectures,
# Languages) are merged the same way; a source package is one for every
# architecture and language. Sources on a disc (cdrom:) are left out.
set -e
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: sh tools/windows/private-apt.sh DIR [SOURCES_LIST [SOURCES_PARTS]]" >&2
  exit 2
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd)
if [ $# -ge 2 ]; then
  list=$2
  parts=${3:-}
else
  list=/etc/apt/sources.list
  parts=/etc/apt/sources.list.d
  # Where the machine's apt reads its sources, should its configuration
  # move them.
  if command -v apt-config >/dev/null 2>&1; then
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  fi
fi

# A relative name with "=" would be an assignment to awk.
case $list in /*|"") ;; *) list=./$list ;; esac
case $parts in /*|"") ;; *) parts=./$parts ;; esac

# The files in apt's own order: the main list, then the folder's .list and
# .sources files sorted by name; apt reads no other names, nor names with
# characters other than letters, digits, "_", "-" and ".".
set --
[ -n "$list" ] && [ -f "$list" ] && set -- "$list"
if [ -n "$parts" ] && [ -d "$parts" ]; then
  for f in "$parts"/*; do
    case ${f##*/} in
      *[!A-Za-z0-9_.-]*) ;;
      *.list|*.sources) [ -f "$f" ] && set -- "$@" "$f" ;;
    esac
  done
fi
if [ $# -eq 0 ]; then
  echo "private-apt: no apt sources in ${list:-} ${parts:-}" >&2
  exit 1
fi

mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/cache/archives/partial"
out=$dir/parts/machine.sources
rm -f "$out"
awk '
# The entry being read: its options as deb822 fields, by lower-case name.
function clear_entry(   k) {
  for (k in e_text) delete e_text[k]
  e_n = 0
}
function set_option(name, text,   key) {
  key = tolower(name)
  if (!(key in e_text)) e_order[++e_n] = key
  e_text[key] = text
}
# Adds the entry of uri and suite with components comps (separated by
# spaces) to the stanza of that uri and suite.
function add_entry(uri, suite, comps,   key, g, n, c, i) {
  # apt reads a URI with and without its final slash as one.
  if (uri !~ /\/$/) uri = uri "/"
  key = uri SUBSEP suite
  if (!(key in group)) {
    group[key] = ++groups
    g_uri[groups] = uri
    g_suite[groups] = suite
    g_comps[groups] = ""
    g_nopt[groups] = 0
  }
  g = group[key]
  n = split(comps, c, " ")
  for (i = 1; i <= n; i++)
    if (!((g, c[i]) in g_has)) {
      g_has[g, c[i]] = 1
      g_comps[g] = g_comps[g] (g_comps[g] == "" ? "" : " ") c[i]
    }
  for (i = 1; i <= e_n; i++)
    if (!((g, e_order[i]) in g_opt)) {
      g_opt[g, e_order[i]] = e_text[e_order[i]]
      g_optname[g, ++g_nopt[g]] = e_order[i]
    }
}

# One-line entries: type [options] uri suite [component...]; "#" starts
# a comment anywhere on the line.
function one_line(line,   w, n, i, opts, o, no, j, k, v, plus, name, comps) {
  sub(/#.*/, "", line)
  n = split(line, w)
  if (n < 3 || (w[1] != "deb" && w[1] != "deb-src")) return
  clear_entry()
  i = 2
  if (w[2] ~ /^\[/) {
    opts = ""
    for (; i <= n; i++) {
      opts = opts " " w[i]
      if (w[i] ~ /\]$/) break
    }
    i++
    sub(/^ *\[/, "", opts)
    sub(/\] *$/, "", opts)
    no = split(opts, o)
    for (j = 1; j <= no; j++) {
      k = index(o[j], "=")
      if (k < 2) continue
      name = substr(o[j], 1, k - 1)
      v = substr(o[j], k + 1)
      plus = ""
      if (name ~ /[+-]$/) {
        plus = substr(name, length(name)) == "+" ? "-Add" : "-Remove"
        name = substr(name, 1, length(name) - 1)
      }
      # apt takes these names in lower case only and ignores others; in
      # deb822 a list is separated by spaces, not commas.
      if (name in multi) {
        gsub(/,/, " ", v)
        set_option(multi[name] plus, multi[name] plus ": " v)
      } else if (plus == "" && (name in single))
        set_option(single[name], single[name] ": " v)
    }
  }
  if (i + 1 > n) return
  # A disc named in brackets holds spaces a URIs field cannot, and the
  # build fetches from the network, not from a disc.
  if (w[i] ~ /^cdrom:/) return
  comps = ""
  for (j = i + 2; j <= n; j++) comps = comps " " w[j]
  add_entry(w[i], w[i + 1], comps)
}

# deb822 stanzas: fields with continuation lines, "#" lines left out, the
# last of a repeated field counts; only an empty line ends a stanza (a
# line of spaces continues the field before it, as apt reads it).
function field_value(key,   v) {
  v = s_text[key]
  sub(/^[^:]*:/, "", v)
  gsub(/[ \t\n]+/, " ", v)
  return v
}
function end_stanza(   types, enabled, nu, u, ns, s, a, b, k, i, deb) {
  if (s_n == 0) return
  clear_entry()
  enabled = tolower(field_value("enabled"))
  gsub(/ /, "", enabled)
  split(field_value("types"), types, " ")
  deb = 0
  for (i in types) if (types[i] == "deb" || types[i] == "deb-src") deb = 1
  if (deb && enabled !~ /^(no|false|without|off|disable|0)$/) {
    for (i = 1; i <= s_n; i++) {
      k = s_order[i]
      if (k != "types" && k != "uris" && k != "suites" && k != "components" && k != "enabled")
        set_option(k, s_text[k])
    }
    nu = split(field_value("uris"), u, " ")
    ns = split(field_value("suites"), s, " ")
    for (a = 1; a <= nu; a++)
      if (u[a] !~ /^cdrom:/)
        for (b = 1; b <= ns; b++) add_entry(u[a], s[b], field_value("components"))
  }
  for (k in s_text) delete s_text[k]
  s_n = 0
  last = ""
}
function stanza_line(line,   k) {
  if (line == "") { end_stanza(); return }
  if (line ~ /^#/) return
  if (line ~ /^[ \t]/) {
    if (last != "") s_text[last] = s_text[last] "\n" line
    return
  }
  k = index(line, ":")
  if (k < 2) return
  last = tolower(substr(line, 1, k - 1))
  if (!(last in s_text)) s_order[++s_n] = last
  s_text[last] = line
}

BEGIN {
  split("arch:Architectures lang:Languages target:Targets signed-by:Signed-By", a, " ")
  for (i in a) { split(a[i], p, ":"); multi[p[1]] = p[2] }
  split("trusted:Trusted pdiffs:PDiffs by-hash:By-Hash check-valid-until:Check-Valid-Until " \
        "valid-until-min:Valid-Until-Min valid-until-max:Valid-Until-Max check-date:Check-Date " \
        "date-max-future:Date-Max-Future inrelease-path:InRelease-Path allow-insecure:Allow-Insecure " \
        "allow-weak:Allow-Weak allow-downgrade-to-insecure:Allow-Downgrade-To-Insecure", a, " ")
  for (i in a) { split(a[i], p, ":"); single[p[1]] = p[2] }
}
FNR == 1 { end_stanza() }
{
  sub(/\r$/, "")
  if (FILENAME ~ /\.sources$/) stanza_line($0)
  else one_line($0)
}
END {
  end_stanza()
  for (g = 1; g <= groups; g++) {
    if (g > 1) print ""
    print "Types: deb-src"
    print "URIs: " g_uri[g]
    print "Suites: " g_suite[g]
    if (g_comps[g] != "") print "Components: " g_comps[g]
    for (i = 1; i <= g_nopt[g]; i++) print g_opt[g, g_optname[g, i]]
  }
  if (groups == 0) {
    print "private-apt: no deb or deb-src source in the apt sources" | "cat 1>&2"
    exit 1
  }
}
' "$@" > "$out"

cat > "$dir/apt.conf" <<EOF
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$dir/parts";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
Dir::State::status "/var/lib/dpkg/status";
EOF
# As root, apt would hand the download to its own user, who cannot write
# into our folders.
if [ "$(id -u)" -eq 0 ]; then
  echo 'APT::Sandbox::User "root";' >> "$dir/apt.conf"
fi
