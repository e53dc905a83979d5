#!/usr/bin/env bash
# Times `kvinta-cli open --slot 2` of a .kv of about 25 MB (MSZIP, inventory
# lists packed by kvinta-cli pack) against `cabextract` of the same file,
# the two in turn in each of RUNS rounds so that both see the same load;
# each keeps its best round by wall time and by CPU time (user + system,
# steadier on a busy machine). Target: ratio (cabextract time / kvinta-cli
# time) at least 1.0.
#
#   scripts/bench-open.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
runs=${RUNS:-5}
[[ -x $cli ]] || { echo "bench-open: $cli not built" >&2; exit 1; }
command -v cabextract >/dev/null || { echo "bench-open: cabextract not found" >&2; exit 1; }

work=$(mktemp -d /tmp/kv-open-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pack/KV_Temp"
python3 - "$work/pack/KV_Temp" <<'PY'
import os, random, sys
rnd = random.Random(5)
words = ["Zelvant", "VELMAR", "dll", "Модуль", "component", "readme", "setup", "Program Files"]
for i in range(23):
    with open(os.path.join(sys.argv[1], f"(N{i})Files.csv"), "w", encoding="cp1251") as f:
        for _ in range(30000):
            f.write("%s%d.dll\t%d\t%02d.05.2021 10:%02d:00\t7.1.%d.0\t%032X\tC:\\Zelvant\\%s\\\n" % (
                rnd.choice(words), rnd.randrange(1000), rnd.randrange(10**6), rnd.randrange(1, 29),
                rnd.randrange(60), rnd.randrange(9), rnd.getrandbits(128), rnd.choice(words)))
PY
"$cli" pack --temp "$work/pack" "$work/big.kv" >/dev/null 2>&1
cat "$work/big.kv" >/dev/null  # warm the page cache

# Prints "WALL CPU" in seconds of one run of the command.
measure() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$t"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

run_cli() {
  rm -rf "$work/slot" && mkdir -p "$work/slot"
  "$cli" open --temp "$work/slot" --slot 2 --force "$work/big.kv"
}
run_cab() {
  rm -rf "$work/cab" && mkdir -p "$work/cab"
  cabextract -q -d "$work/cab" "$work/big.kv"
}

w_cli="" c_cli="" w_cab="" c_cab=""
for ((round = 0; round < runs; round++)); do
  read -r w c < <(measure run_cli)
  w_cli=$(min "$w_cli" "$w") c_cli=$(min "$c_cli" "$c")
  read -r w c < <(measure run_cab)
  w_cab=$(min "$w_cab" "$w") c_cab=$(min "$c_cab" "$c")
done
# The slot also holds the note kvinta-cli writes on opening.
diff -r -x Kvinta_ex.txt "$work/cab" "$work/slot/KV_Temp2" >/dev/null ||
  { echo "bench-open: the opened files differ from cabextract's" >&2; exit 1; }

awk -v size="$(stat -c %s "$work/big.kv")" -v a="$w_cli" -v b="$w_cab" -v ca="$c_cli" -v cb="$c_cab" 'BEGIN {
  printf ".kv: %.1f MB\n", size / 1e6
  printf "kvinta-cli open --slot 2:  wall %.3f s  cpu %.3f s\n", a, ca
  printf "cabextract:                wall %.3f s  cpu %.3f s\n", b, cb
  r = b / a
  rc = cb / ca
  printf "ratio (cabextract / kvinta-cli time), target >= 1.0: wall %.2f (%s), cpu %.2f (%s)\n",
         r, (r >= 1.0 ? "met" : "NOT met"), rc, (rc >= 1.0 ? "met" : "NOT met")
}'
