#!/usr/bin/env bash
# Times `kvinta-cli inventory` (with MD5 digests, warm page cache) on a tree
# of 20 000 files of about 2 GB against `find -print0 | xargs -0 md5sum`,
# prints the throughput ratio and kvinta-cli's peak memory.
# Targets: ratio at least 0.8; peak memory under 64 MiB.
#
#   scripts/bench-inventory.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
runs=${RUNS:-3}
[[ -x $cli ]] || { echo "bench-inventory: $cli not built" >&2; exit 1; }

work=$(mktemp -d /tmp/kv-inventory-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$work/temp"

# 200 folders of 100 files, sizes 50..150 KiB (about 100 KiB on average).
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(20000)
block = os.urandom(160 * 1024)
for d in range(200):
    folder = os.path.join(root, f"dir{d:03d}")
    os.makedirs(folder)
    for f in range(100):
        size = rnd.randint(50 * 1024, 150 * 1024)
        start = rnd.randint(0, len(block) - size)
        with open(os.path.join(folder, f"file{f:03d}.bin"), "wb") as out:
            out.write(block[start:start + size])
PY
total=$(du -sb "$tree" | cut -f1)
files=$(find "$tree" -type f | wc -l)
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # warm the page cache

best_of() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z $best ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}

run_cli() { "$cli" inventory --temp "$work/temp" "$tree" Bench; }
run_md5sum() { find "$tree" -type f -print0 | xargs -0 md5sum; }

t_cli=$(best_of run_cli)
t_md5=$(best_of run_md5sum)
peak_kib=$(/usr/bin/time -v "$cli" inventory --temp "$work/temp" "$tree" Bench 2>&1 >/dev/null |
  awk -F': ' '/Maximum resident set size/ {print $2}')
rows=$(($(wc -l <"$work/temp/KV_Temp/(Bench)Files.csv") - 1))

awk -v files="$files" -v rows="$rows" -v bytes="$total" -v a="$t_cli" -v b="$t_md5" \
    -v peak="$peak_kib" 'BEGIN {
  mb = bytes / 1048576
  printf "tree: %d files, %.0f MiB; list rows: %d\n", files, mb, rows
  printf "kvinta-cli inventory:  %.3f s  %.0f MiB/s\n", a, mb / a
  printf "find | xargs md5sum:   %.3f s  %.0f MiB/s\n", b, mb / b
  r = b / a
  printf "ratio (kvinta-cli / md5sum throughput): %.2f  (target >= 0.80: %s)\n", r, (r >= 0.8 ? "met" : "NOT met")
  printf "kvinta-cli peak memory: %.1f MiB  (target < 64 MiB: %s)\n", peak / 1024, (peak < 65536 ? "met" : "NOT met")
}'
