#!/usr/bin/env bash
# Times `kvinta-cli inventory` on a tree of 4 000 files of about 400 MB (warm
# page cache) against its peers, all run in turn in each of RUNS rounds so
# that they see the same load; each keeps its best round.
#   with digests:    find -print0 | xargs -0 md5sum         (one core)
#                    find -print0 | xargs -0 -P2 -n200 md5sum (two cores)
#   without digests: find -printf of name, size, date and folder
# The listing without digests is also timed on a wide tree of 40 000 small
# files (200 folders, two levels), the shape of a product's libraries, where
# kvinta-cli's fixed start-up (and the access-list dump it starts) weighs
# less; peak memory is measured there with digests.
# Prints each ratio (peer time / kvinta-cli time: above 1 is faster than the
# peer) and kvinta-cli's peak memory. For scale it also times reading the
# first bytes of every file of the wide tree with `head` (one process per
# 500 files, two at a time): a row's version needs each file opened and read,
# which find never does.
# Targets: with digests >= 1.7 against one-core md5sum; without digests
# >= 1.0 against find; peak memory under 64 MiB.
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

# 40 folders of 100 files, sizes 50..150 KiB (about 100 KiB on average).
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(4000)
block = os.urandom(160 * 1024)
for d in range(40):
    folder = os.path.join(root, f"dir{d:03d}")
    os.makedirs(folder)
    for f in range(100):
        size = rnd.randint(50 * 1024, 150 * 1024)
        start = rnd.randint(0, len(block) - size)
        with open(os.path.join(folder, f"file{f:03d}.bin"), "wb") as out:
            out.write(block[start:start + size])
PY
# 200 folders of 100 files and a subfolder of 100 more, 0..2 KiB each.
wide=$work/wide
python3 - "$wide" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(200):
    sub = os.path.join(root, f"lib{d:03d}", "bin")
    os.makedirs(sub)
    for f in range(200):
        folder = sub if f % 2 else os.path.dirname(sub)
        with open(os.path.join(folder, f"part{f:03d}.dll"), "wb") as out:
            out.write(b"z" * (f * 10))
PY
wide_files=$(find "$wide" -type f | wc -l)
total=$(du -sb "$tree" | cut -f1)
files=$(find "$tree" -type f | wc -l)
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # warm the page cache

# Wall seconds of one run of the command.
measure() {
  local TIMEFORMAT='%R' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$t"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

cli_md5() { "$cli" inventory --temp "$work/temp" "$tree" Bench; }
cli_plain() { "$cli" inventory --no-md5 --temp "$work/temp" "$tree" Bench; }
md5sum_1() { find "$tree" -type f -print0 | xargs -0 md5sum; }
md5sum_2() { find "$tree" -type f -print0 | xargs -0 -P2 -n200 md5sum; }
find_plain() { find "$tree" -type f -printf '%f\t%s\t%TD %TT\t%h\n'; }
cli_wide() { "$cli" inventory --no-md5 --temp "$work/temp" "$wide" Wide; }
find_wide() { find "$wide" -type f -printf '%f\t%s\t%TD %TT\t%h\n'; }
head_wide() { find "$wide" -type f -print0 | xargs -0 -P2 -n500 head -qc 2; }

declare -A best
for ((round = 0; round < runs; round++)); do
  for job in cli_md5 md5sum_1 md5sum_2 cli_plain find_plain cli_wide find_wide head_wide; do
    best[$job]=$(min "${best[$job]:-}" "$(measure $job)")
  done
done
peak_kib=$(/usr/bin/time -v "$cli" inventory --temp "$work/temp" "$tree" Bench 2>&1 >/dev/null |
  awk -F': ' '/Maximum resident set size/ {print $2}')
wide_peak_kib=$(/usr/bin/time -v "$cli" inventory --temp "$work/temp" "$wide" Wide 2>&1 >/dev/null |
  awk -F': ' '/Maximum resident set size/ {print $2}')
rows=$(($(wc -l <"$work/temp/KV_Temp/(Bench)Files.csv") - 1))

awk -v files="$files" -v rows="$rows" -v bytes="$total" -v a="${best[cli_md5]}" \
    -v b="${best[md5sum_1]}" -v b2="${best[md5sum_2]}" -v p="${best[cli_plain]}" \
    -v f="${best[find_plain]}" -v peak="$peak_kib" -v wide_files="$wide_files" \
    -v w="${best[cli_wide]}" -v fw="${best[find_wide]}" -v hw="${best[head_wide]}" \
    -v wide_peak="$wide_peak_kib" 'BEGIN {
  mb = bytes / 1048576
  printf "tree: %d files, %.0f MiB; list rows: %d\n", files, mb, rows
  printf "kvinta-cli inventory:          %.3f s  %.0f MiB/s\n", a, mb / a
  printf "find | xargs md5sum:           %.3f s  %.0f MiB/s\n", b, mb / b
  printf "find | xargs -P2 md5sum:       %.3f s  %.0f MiB/s\n", b2, mb / b2
  printf "kvinta-cli inventory --no-md5: %.3f s\n", p
  printf "find -printf:                  %.3f s\n", f
  r = b / a
  printf "ratio with digests (md5sum / kvinta-cli): %.2f  (target >= 1.70: %s); against -P2: %.2f\n",
         r, (r >= 1.7 ? "met" : "NOT met"), b2 / a
  r = f / p
  printf "ratio without digests (find / kvinta-cli): %.2f  (target >= 1.00: %s)\n", r, (r >= 1.0 ? "met" : "NOT met")
  printf "wide tree: %d files\n", wide_files
  printf "kvinta-cli inventory --no-md5: %.3f s\n", w
  printf "find -printf:                  %.3f s\n", fw
  printf "first bytes of each file, head -P2: %.3f s  (for scale: opening and reading every file)\n", hw
  r = fw / w
  printf "ratio without digests, wide tree (find / kvinta-cli): %.2f  (target >= 1.00: %s)\n", r, (r >= 1.0 ? "met" : "NOT met")
  printf "kvinta-cli peak memory: %.1f MiB, wide tree %.1f MiB  (target < 64 MiB: %s)\n",
         peak / 1024, wide_peak / 1024, (peak < 65536 && wide_peak < 65536 ? "met" : "NOT met")
}'
