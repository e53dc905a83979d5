#!/usr/bin/env bash
# Times the slot comparison of two 200 000-line documents (about 1 % of the
# lines changed, blocks moved) against GNU diff on the same files, in the
# same run.
#
#   scripts/bench-diff.sh [build-dir]
#
# The build dir must hold kv_bench (default: build/release).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
bench="$build/bench/kv_bench"
[[ -x "$bench" ]] || { echo "no kv_bench in $build (build the kv_bench target)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Documents like a registry export: key lines, value lines, empty lines.
python3 - "$work/a.txt" "$work/b.txt" <<'PY'
import random, sys
rnd = random.Random(1)
n = 200000
doc = []
for i in range(n):
    if i % 12 == 0:
        doc.append("")
    elif i % 12 == 1:
        doc.append("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Key%d]" % i)
    else:
        doc.append('"Value%d"="%d data of the line"' % (i % 12, rnd.randrange(10**8)))
two = list(doc)
for _ in range(n // 100):
    k = rnd.randrange(n)
    two[k] += " changed"
# Two blocks moved.
two = two[: n // 10] + two[n // 5 : n // 4] + two[n // 10 : n // 5] + two[n // 4 :]
two = two[: n // 2] + two[n // 2 + n // 50 :] + two[n // 2 : n // 2 + n // 50]
for path, lines in ((sys.argv[1], doc), (sys.argv[2], two)):
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
PY

# Best of five runs of diff, in milliseconds.
best=""
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  diff "$work/a.txt" "$work/b.txt" > /dev/null || true
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
done

ours=$(KV_DIFF_A="$work/a.txt" KV_DIFF_B="$work/b.txt" "$bench" \
  --benchmark_filter=BM_CompareTextFiles --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_CompareTextFiles/ { printf "%d", $3 }')

echo "files: $(wc -l < "$work/a.txt") and $(wc -l < "$work/b.txt") lines"
echo "GNU diff:           ${best} ms (best of 5)"
echo "slot comparison:    ${ours} ms (mean of 5, reading both files included)"
if [[ -n "$ours" && -n "$best" && "$ours" -le "$best" ]]; then
  echo "result: the comparison is no slower than diff"
else
  echo "result: the comparison is SLOWER than diff"
  exit 1
fi
