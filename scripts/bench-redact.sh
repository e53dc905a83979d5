#!/usr/bin/env bash
# Times hiding personal data and measures the memory of copying a huge log:
#  1. `kvinta-cli redact` of the demo workstation's result, end to end (the
#     result opened, every file redacted, the copy packed). Target < 1 s.
#  2. `kvinta-cli pack --redact` of a workspace of about 25 MB (inventory
#     lists naming user folders) against a plain `kvinta-cli pack` of the
#     same workspace, in turn in each of RUNS rounds. Target: at most 2x.
#  3. A collection run of the demo workstation with one product log made a
#     sparse file of 5 GiB: peak memory (/usr/bin/time -v) and the size of
#     the log's copy, which holds its last 64 MiB.
#
#  4. With the Windows build's folder as WIN_BUILD: the 32-bit conformance
#     case that copies the last part of a 5 GiB sparse file, under Wine in
#     a fresh 32-bit prefix: its peak memory.
#
#   [WIN_BUILD=build/mingw32] scripts/bench-redact.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
runs=${RUNS:-3}
[[ -x $cli ]] || { echo "bench-redact: $cli not built" >&2; exit 1; }
demo=examples/machines/demo-workstation

work=$(mktemp -d /tmp/kv-redact-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Prints the wall time in seconds of one run of the command.
wall() {
  local TIMEFORMAT='%R' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$t"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

# 1. The demo result.
"$cli" collect --machine "$demo" --temp "$work/demo" --variant main --out "$work/demo.kv" \
  >/dev/null 2>&1
redact_demo() {
  rm -rf "$work/r1" "$work/demo-redacted.kv"
  "$cli" redact --temp "$work/r1" --key-folder "$work/keys" "$work/demo.kv" \
    "$work/demo-redacted.kv"
}
best_demo=""
for ((round = 0; round < runs; round++)); do best_demo=$(min "$best_demo" "$(wall redact_demo)"); done

# 2. A 25 MB workspace.
mkdir -p "$work/big/KV_Temp"
python3 - "$work/big/KV_Temp" <<'PY'
import os, random, sys
rnd = random.Random(5)
words = ["Zelvant", "VELMAR", "dll", "Модуль", "component", "readme", "setup", "Program Files"]
users = ["kolesov", "ivanova", "petrov"]
for i in range(23):
    with open(os.path.join(sys.argv[1], f"(N{i})Files.csv"), "w", encoding="cp1251") as f:
        for _ in range(10000):
            f.write("%s%d.dll\t%d\t%02d.05.2021 10:%02d:00\t7.1.%d.0\t%032X\tC:\\Users\\%s\\%s\\\n" % (
                rnd.choice(words), rnd.randrange(1000), rnd.randrange(10**6), rnd.randrange(1, 29),
                rnd.randrange(60), rnd.randrange(9), rnd.getrandbits(128), rnd.choice(users),
                rnd.choice(words)))
PY
size=$(du -sb "$work/big/KV_Temp" | cut -f1)
pack_plain() { rm -f "$work/big.kv"; "$cli" pack --temp "$work/big" "$work/big.kv"; }
pack_redacted() {
  rm -f "$work/big-r.kv"
  "$cli" pack --redact --temp "$work/big" --key-folder "$work/keys" "$work/big-r.kv"
}
best_plain="" best_redacted=""
for ((round = 0; round < runs; round++)); do
  best_plain=$(min "$best_plain" "$(wall pack_plain)")
  best_redacted=$(min "$best_redacted" "$(wall pack_redacted)")
done

# 3. A 5 GiB sparse log on a copy of the demo workstation.
cp -a "$demo" "$work/machine"
log="$work/machine/drives/C/Program Files (x86)/Zelvant/Brakwell/AppServer/BrakwellAppServerMain.log"
truncate -s 5G "$log"
printf 'the last line of a runaway log\r\n' >>"$log"
peak_kib=$(/usr/bin/time -v "$cli" collect --machine "$work/machine" --temp "$work/huge" \
  --variant main 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
copy=$(find "$work/huge/KV_Temp" -name '*BrakwellAppServerMain.log' -printf '%s\n' | sort -n | tail -1)

awk -v d="$best_demo" -v p="$best_plain" -v r="$best_redacted" -v s="$size" \
    -v peak="$peak_kib" -v copy="${copy:-0}" 'BEGIN {
  printf "redact the demo result:        %.3f s (target < 1 s: %s)\n", d, (d < 1 ? "met" : "NOT met")
  printf "workspace of %.1f MB: pack %.3f s, pack --redact %.3f s, ratio %.2f (target <= 2: %s)\n",
         s / 1e6, p, r, r / p, (r / p <= 2 ? "met" : "NOT met")
  printf "collection with a 5 GiB log: peak memory %.1f MiB, the log copied as %.1f MiB\n",
         peak / 1024, copy / 1048576
}'

if [[ -n ${WIN_BUILD:-} ]]; then
  prefix=$(mktemp -d /tmp/kv-redact-wine.XXXXXX)
  wine_peak=$(WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    /usr/bin/time -v wine "$WIN_BUILD/tests/conformance_tests.exe" \
    --gtest_filter='*SeveralGigabytes*' 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}')
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  awk -v peak="$wine_peak" 'BEGIN {
    printf "32-bit build under Wine, copy of a 5 GiB sparse log: peak memory %.1f MiB\n", peak / 1024
  }'
fi
