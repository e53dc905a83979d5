#!/usr/bin/env bash
# Times `kvinta-cli md5` against `openssl dgst -md5` on one 512 MiB file in
# /tmp (read from the page cache) and prints both throughputs and their
# ratio. The two run in turn, RUNS rounds, so both see the same load; each
# keeps its best round, by wall time and by CPU time (user + system; steadier
# on a busy machine). Target: kvinta-cli reaches at least 0.95 of openssl.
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

# Prints "WALL CPU" in seconds of one run of the command.
measure() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null; } 2>&1)
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$t"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

ours=$("$cli" md5 "$file" | cut -d' ' -f1)
theirs=$(openssl dgst -md5 -r "$file" | cut -d' ' -f1 | tr a-f A-F)
[[ $ours == "$theirs" ]] || { echo "bench-md5: digests differ: $ours vs $theirs" >&2; exit 1; }

w_cli="" c_cli="" w_ssl="" c_ssl=""
for ((round = 0; round < runs; round++)); do
  read -r w c < <(measure "$cli" md5 "$file")
  w_cli=$(min "$w_cli" "$w") c_cli=$(min "$c_cli" "$c")
  read -r w c < <(measure openssl dgst -md5 "$file")
  w_ssl=$(min "$w_ssl" "$w") c_ssl=$(min "$c_ssl" "$c")
done
awk -v n="$size_mib" -v a="$w_cli" -v b="$w_ssl" -v ca="$c_cli" -v cb="$c_ssl" 'BEGIN {
  printf "kvinta-cli md5:     wall %.3f s  %.0f MiB/s   cpu %.3f s\n", a, n / a, ca
  printf "openssl dgst -md5:  wall %.3f s  %.0f MiB/s   cpu %.3f s\n", b, n / b, cb
  r = b / a
  rc = cb / ca
  printf "ratio (kvinta-cli / openssl throughput), target >= 0.95: wall %.2f (%s), cpu %.2f (%s)\n",
         r, (r >= 0.95 ? "met" : "NOT met"), rc, (rc >= 0.95 ? "met" : "NOT met")
}'
