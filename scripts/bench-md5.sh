#!/usr/bin/env bash
# Times `kvinta-cli md5` against `openssl dgst -md5` on one 512 MiB file in
# /tmp (read from the page cache) and prints both throughputs and their
# ratio. Target: kvinta-cli reaches at least 0.9 of openssl.
#
#   scripts/bench-md5.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$build/kvinta-cli
runs=${RUNS:-5}
[[ -x $cli ]] || { echo "bench-md5: $cli not built" >&2; exit 1; }
command -v openssl >/dev/null || { echo "bench-md5: openssl not found" >&2; exit 1; }

size_mib=512
file=$(mktemp /tmp/kv-md5-bench.XXXXXX)
trap 'rm -f "$file"' EXIT
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$file"
cat "$file" >/dev/null  # warm the page cache

# Best wall time in seconds of $runs runs of the command.
best_of() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z $best ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}

ours=$("$cli" md5 "$file" | cut -d' ' -f1)
theirs=$(openssl dgst -md5 -r "$file" | cut -d' ' -f1 | tr a-f A-F)
[[ $ours == "$theirs" ]] || { echo "bench-md5: digests differ: $ours vs $theirs" >&2; exit 1; }

t_cli=$(best_of "$cli" md5 "$file")
t_ssl=$(best_of openssl dgst -md5 "$file")
awk -v n="$size_mib" -v a="$t_cli" -v b="$t_ssl" 'BEGIN {
  printf "kvinta-cli md5:     %.3f s  %.0f MiB/s\n", a, n / a
  printf "openssl dgst -md5:  %.3f s  %.0f MiB/s\n", b, n / b
  r = b / a
  printf "ratio (kvinta-cli / openssl throughput): %.2f  (target >= 0.90: %s)\n", r, (r >= 0.9 ? "met" : "NOT met")
}'
