#!/usr/bin/env bash
# Peak memory of reading results that are too big to hold: `kvinta-cli show`
# of a 300 MB member in one line (a .kv of about half a megabyte), and
# `kvinta-cli diff` of two 200 000-row inventory nodes. Each is measured
# with /usr/bin/time -v once the result is in the cache of opened results
# (the viewer's own memory), and the show also on its first run (with the
# extraction). Then the same result with its member declaring 3.5 GB, which
# is refused before anything is unpacked. Targets: show under twice the view
# limit (64 MiB: 128 MiB), diff under 200 MB.
#
#   scripts/bench-memory.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
[[ -x $cli ]] || { echo "bench-memory: $cli not built" >&2; exit 1; }

work=$(mktemp -d /tmp/kv-memory-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/big/KV_Temp" "$work/a/KV_Temp" "$work/b/KV_Temp" "$work/cache"

# Prints the peak resident set of a command in KiB (its exit status ignored).
peak_kib() {
  { /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt"; } || true
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt"
}

# The 300 MB member: one line, as a software report would never be.
head -c 314572800 /dev/zero | tr '\0' 'x' >"$work/big/KV_Temp/software.txt"
"$cli" pack --temp "$work/big" "$work/big.kv" >/dev/null 2>&1
rm -rf "$work/big/KV_Temp"
node='Параметры программного обеспечения'
show_first=$(peak_kib "$cli" show --temp "$work/cache" "$work/big.kv" "$node")
show_again=$(peak_kib "$cli" show --temp "$work/cache" "$work/big.kv" "$node")
# The same result with its member declaring 3.5 GB: refused before anything
# is unpacked.
python3 - "$work/big.kv" "$work/bomb.kv" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
entry = struct.unpack_from("<I", data, 16)[0]  # the first file entry
struct.pack_into("<I", data, entry, 3500000000)
open(sys.argv[2], "wb").write(data)
PY
mkdir -p "$work/bomb-cache"
bomb=$(peak_kib "$cli" show --temp "$work/bomb-cache" "$work/bomb.kv" "$node")
bomb_refused=$(grep -c "не открыт" "$work/time.txt" || true)
rm -rf "$work/cache"/KV_Cache

# Two inventories of 200 000 rows that differ in a few places.
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
r = random.Random(3)
header = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n"
rows = ["part%d_%d.dll\t%d\t%02d.05.2021 10:00:00\t7.1.%d.0\t%032X\tC:\\Program Files\\Zelvant\\VELMAR-3D\\Lib\\Компонент%d\\" % (
    i % 97, i, r.randrange(500000), r.randrange(1, 29), r.randrange(5), r.getrandbits(128), i // 500)
    for i in range(200000)]
two = list(rows)
for k in range(0, len(two), 100):
    two[k] = two[k].replace("7.1.", "7.2.", 1)
del two[5000:5200]
for side, lines in (("a", rows), ("b", two)):
    with open(f"{work}/{side}/KV_Temp/(VELMAR_Libs)Files.csv", "w", encoding="cp1251", newline="") as f:
        f.write(header + "".join(x + "\r\n" for x in lines))
PY
for side in a b; do "$cli" pack --temp "$work/$side" "$work/$side.kv" >/dev/null 2>&1; done
table='Список файлов [VELMAR-3D Vxx\Libs]'
"$cli" diff --temp "$work/cache" "$work/a.kv" "$work/b.kv" "$table" >/dev/null 2>&1 || true
diff_again=$(peak_kib "$cli" diff --temp "$work/cache" "$work/a.kv" "$work/b.kv" "$table")

awk -v f="$show_first" -v s="$show_again" -v d="$diff_again" -v b="$bomb" -v r="$bomb_refused" 'BEGIN {
  printf "show of a 300 MB member: peak %.1f MiB (first run, with the extraction: %.1f MiB); target < 128 MiB: %s\n",
    s / 1024, f / 1024, (s < 131072 ? "met" : "NOT met")
  printf "show of a result declaring a 3.5 GB member: %s, peak %.1f MiB\n",
    (r > 0 ? "refused" : "NOT refused"), b / 1024
  printf "diff of two 200 000-row nodes: peak %.1f MiB; target < 200 MB: %s\n",
    d / 1024, (d * 1024 < 200e6 ? "met" : "NOT met")
}'
