#!/usr/bin/env bash
# Times `kvinta-cli diff A B NODE` end to end on two .kv results whose file
# inventory node holds 200 000 rows of a library full of repeated names (the
# same aa.dll in many folders), another drive in B, 1 % of digests changed
# and 200 rows gone. Prints the best wall and CPU time of RUNS runs.
# Target: under 2 s.
#
#   scripts/bench-diff-table.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
runs=${RUNS:-3}
[[ -x $cli ]] || { echo "bench-diff-table: $cli not built" >&2; exit 1; }

work=$(mktemp -d /tmp/kv-diff-table-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a/KV_Temp" "$work/b/KV_Temp" "$work/cache"
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
r = random.Random(3)
names = ["aa.dll", "bb.dll", "Resources.dll", "readme.txt", "setup.ini", "Модуль.dll",
         "component.xml", "license.rtf", "icon.ico", "help.chm"]
header = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n"
rows = []
for i in range(200000):
    folder = i // 20
    name = names[i % 10] if i % 20 < 10 else "part%d_%s" % (r.randrange(50), names[i % 10])
    version = "7.1.%d.0" % r.randrange(5) if r.randrange(3) else ""
    rows.append("%s\t%d\t%02d.05.2021 10:0%d:00\t%s\t%032X\tC:\\Program Files\\Zelvant\\VELMAR-3D\\Lib\\Компонент%d\\Часть%d\\" % (
        name, r.randrange(500000), r.randrange(1, 29), r.randrange(10), version, r.getrandbits(128),
        folder // 40, folder % 40))
two = [x.replace("C:\\Program Files", "D:\\Apps") for x in rows]
for k in range(0, len(two), 100):
    two[k] = two[k][:-60] + two[k][-60:].replace("A", "B", 1)
del two[5000:5200]
for side, lines in (("a", rows), ("b", two)):
    with open(f"{work}/{side}/KV_Temp/(VELMAR_Libs)Files.csv", "w", encoding="cp1251", newline="") as f:
        f.write(header + "".join(x + "\r\n" for x in lines))
PY
for side in a b; do "$cli" pack --temp "$work/$side" "$work/$side.kv" >/dev/null 2>&1; done
node='Список файлов [VELMAR-3D Vxx\Libs]'

# Prints "WALL CPU" in seconds of one run of the command.
measure() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true  # diff exits 1 when the sides differ
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$t"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

# The first run fills the cache of opened results, as a first diff would.
"$cli" diff --temp "$work/cache" "$work/a.kv" "$work/b.kv" "$node" >"$work/out.txt" || true  # 1: they differ
wall="" cpu=""
for ((round = 0; round < runs; round++)); do
  read -r w c < <(measure "$cli" diff --temp "$work/cache" "$work/a.kv" "$work/b.kv" "$node")
  wall=$(min "$wall" "$w") cpu=$(min "$cpu" "$c")
done
awk -v rows="$(($(wc -l <"$work/out.txt")))" -v w="$wall" -v c="$cpu" 'BEGIN {
  printf "kvinta-cli diff of a 200 000-row inventory node: wall %.3f s, cpu %.3f s (%d lines printed)\n", w, c, rows
  printf "target < 2 s: wall %s, cpu %s\n", (w < 2 ? "met" : "NOT met"), (c < 2 ? "met" : "NOT met")
}'
