#!/bin/sh
# Peak memory of Pelkor fetching a 10 MB page by each of its methods, against
# its own size when it fetches nothing, measured with /usr/bin/time:
#     sh bench/pelkor-memory.sh [megabytes]
# The goal: the peak stays under three times the page above the idle size.
# Exits 1 when a method misses it.
set -e
cd "$(dirname "$0")/.."
sh tools/build.sh time python3 >/dev/null
# PELKOR names another build of the program, to compare two.
pelkor="${PELKOR:-$(pwd)/build/bin/Pelkor}"
mb="${1:-10}"

work="$(mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir -p "$work/www" "$work/prefix/dosdevices" "$work/drive_c"
ln -s ../../drive_c "$work/prefix/dosdevices/c:"
# A page of table rows, as the market sites send.
python3 - "$work/www/page.html" "$mb" <<'EOF'
import sys
size = int(sys.argv[2]) * 1000 * 1000
row = '<tr><td class="date">2025/01/%02d</td><td class="num">38,750.25</td></tr>\r\n'
rows, n, i = [], 0, 0
while n < size:
    r = row % (i % 28 + 1)
    rows.append(r)
    n += len(r)
    i += 1
open(sys.argv[1], 'w').write(''.join(rows)[:size])
EOF
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
(cd "$work/www" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break
    sleep 0.1
done

peak() { # method url -> peak resident size in KB
    WINEPREFIX="$work/prefix" HARVEX_DIALOGS=stderr /usr/bin/time -f %M -o "$work/time" \
        "$pelkor" "$2" 'c:\out.txt' "$1" 2>/dev/null
    cat "$work/time"
}

page_kb=$(( $(stat -c %s "$work/www/page.html") / 1024 ))
idle=$(peak FileDownLoad "http://127.0.0.1:$port/absent")
echo "page ${page_kb} KB, Pelkor idle ${idle} KB"
status=0
for method in GetPageDataByHTTP GetPageDataByHTTPUTF8 GetPageDataByIdHTTP FileDownLoad; do
    best=""
    for _ in 1 2 3; do
        kb=$(peak "$method" "http://127.0.0.1:$port/page.html")
        if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best=$kb; fi
    done
    above=$((best - idle))
    ratio=$(python3 -c "print(f'{$above / $page_kb:.2f}')")
    verdict=ok
    if [ "$above" -ge $((3 * page_kb)) ]; then verdict="OVER"; status=1; fi
    echo "$method: peak ${best} KB, ${above} KB above idle = ${ratio} x the page  $verdict"
done
exit $status
