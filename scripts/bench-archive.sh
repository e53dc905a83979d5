#!/usr/bin/env bash
# The archive's benchmark, its ratios side by side in one run.
#
# A seeded generator makes N varied results from the demo workstation's
# result (scripts/demo.sh): other computer names and users, other product
# versions, changed settings files and inventories, and one rare log line.
# Then, on SQLite:
#   - adding, per result, against cabextract unpacking the same files
#     (target: at most 3x);
#   - `archive find` of the rare line against `grep -r` over the same
#     results unpacked (target: at least 100x faster);
#   - `archive history` of a computer with 50 results (HISTORY, at most N)
#     and `archive versions` over all (target: under 100 ms each);
#   - the SQLite file against the total size of the .kv files (target: at
#     most 1.5x).
#
#   scripts/bench-archive.sh [BUILD_DIR]   (default build/release)
#   N=1000 SEED=7 HISTORY=50 RUNS=3 scripts/bench-archive.sh
# (the queries and grep: best of RUNS runs; adding and unpacking: one run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
n=${N:-1000}
seed=${SEED:-7}
history=${HISTORY:-50}
((history > n)) && history=$n
[[ -x $cli ]] || { echo "bench-archive: $cli not built" >&2; exit 1; }
for tool in cabextract gcab python3; do
  command -v $tool >/dev/null || { echo "bench-archive: $tool not found" >&2; exit 1; }
done

# KEEP=DIR keeps the generated results in DIR and uses them again in the
# next run with the same KEEP (the archive itself is made anew each run).
if [[ -n ${KEEP:-} ]]; then
  work=$KEEP
  mkdir -p "$work"
  rm -rf "$work/archive.sqlite"* "$work/unpacked" "$work/t"
else
  work=$(mktemp -d /tmp/kv-archive-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
if [[ ! -f $work/generated-2-$n-$seed-$history ]]; then
rm -rf "$work/demo" "$work/demo.kv" "$work/base" "$work/kv" "$work"/generated-*
"$cli" collect --machine examples/machines/demo-workstation --temp "$work/demo" --variant main \
  --out "$work/demo.kv" >/dev/null 2>&1
mkdir -p "$work/base" "$work/kv" "$work/unpacked"
cabextract -q -d "$work/base" "$work/demo.kv"

echo "bench-archive: generating $n results (seed $seed) ..."
python3 - "$work/base" "$work/kv" "$n" "$seed" "$history" <<'PY'
import os, random, re, shutil, subprocess, sys
base, out, n, seed, history = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
rnd = random.Random(seed)
names = sorted(os.listdir(base))
originals = {}
for name in names:
    with open(os.path.join(base, name), "rb") as f:
        originals[name] = f.read()
date = re.compile(rb"\d\d\.\d\d\.20\d\d")
work = os.path.join(out, "..", "gen")
for i in range(n):
    computer = b"WS-HIST" if i < history else b"WS-%04d" % rnd.randrange(10000)
    user = b"user%03d" % rnd.randrange(1000)
    build = b"%d" % rnd.choice([960, 1187, 1190, 1201, 1234])
    day = b"%02d.%02d.20%02d" % (1 + i % 28, 1 + (i // 28) % 12, 20 + (i // 336) % 6)
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    files = []
    for name in names:
        data = originals[name].replace(b"WS-KOLESOV", computer).replace(b"kolesov", user)
        data = data.replace(b"21.0.3.1187", b"21.0.3." + build)
        # The run's date changes everywhere but in the inventories, whose
        # dates are the files' own.
        if not name.endswith("Files.csv"):
            data = date.sub(day, data)
        if name.endswith(".ini") and rnd.random() < 0.3:
            data += b"\r\n[Bench]\r\nSetting=%d\r\n" % rnd.randrange(100)
        if name.endswith("Files.csv"):
            lines = data.split(b"\r\n")
            keep = [l for l in lines[1:] if l and rnd.random() > 0.05]
            data = b"\r\n".join([lines[0]] + keep) + b"\r\n"
        if name == "Kvinta!.txt" and i == n // 2:
            data += b"rare-line-4711 the license server did not answer\r\n"
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        files.append(name)
    subprocess.run(["gcab", "-c", "-z", os.path.abspath(os.path.join(out, "r%05d.kv" % i))] + files,
                   cwd=work, check=True, stdout=subprocess.DEVNULL)
shutil.rmtree(work)
PY
touch "$work/generated-2-$n-$seed-$history"
fi
mkdir -p "$work/unpacked"

measure() {  # wall seconds of one run of the command
  local TIMEFORMAT='%R' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  echo "$t"
}
# The queries and grep read and change nothing: the best of RUNS runs, so
# that one slow start of a short command does not decide its figure.
best_of() {
  local best="" t i
  for ((i = 0; i < ${RUNS:-3}; i++)); do
    t=$(measure "$@")
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

db="$work/archive.sqlite"
unpack_all() {
  for f in "$work"/kv/*.kv; do
    mkdir -p "$work/unpacked/$(basename "$f" .kv)"
    cabextract -q -d "$work/unpacked/$(basename "$f" .kv)" "$f"
  done
}
t_cab=$(measure unpack_all)
t_add=$(measure "$cli" archive add --db "$db" --temp "$work/t" "$work/kv")
t_grep=$(best_of grep -r -l "rare-line-4711" "$work/unpacked")
t_find=$(best_of "$cli" archive find "rare-line-4711" --db "$db" --temp "$work/t")
t_history=$(best_of "$cli" archive history WS-HIST --db "$db" --temp "$work/t")
t_versions=$(best_of "$cli" archive versions VELMAR-3D --db "$db" --temp "$work/t")
stored=$("$cli" archive list --json --db "$db" --temp "$work/t" | grep -c '"id"')
kv_bytes=$(du -cb "$work"/kv/*.kv | tail -1 | cut -f1)
db_bytes=$(du -cb "$db"* | tail -1 | cut -f1)

printf '\nArchive benchmark: %d results (%d stored), seed %d\n' "$n" "$stored" "$seed"
printf '%-44s %10s %10s %8s  %s\n' "measure" "kvinta" "peer" "ratio" "target"
printf '%-44s %9.3fs %9.3fs %8s  %s\n' "add per result / cabextract per result" \
  "$(awk -v t="$t_add" -v n="$n" 'BEGIN{print t/n}')" "$(awk -v t="$t_cab" -v n="$n" 'BEGIN{print t/n}')" \
  "$(ratio "$t_add" "$t_cab")" "<= 3"
printf '%-44s %9.3fs %9.3fs %8s  %s\n' "grep -r / archive find (rare line)" "$t_find" "$t_grep" \
  "$(ratio "$t_grep" "$t_find")" ">= 100"
printf '%-44s %9.3fs %10s %8s  %s\n' "archive history ($history results)" "$t_history" "-" "-" "< 0.100s"
printf '%-44s %9.3fs %10s %8s  %s\n' "archive versions VELMAR-3D" "$t_versions" "-" "-" "< 0.100s"
printf '%-44s %9dB %9dB %8s  %s\n' "SQLite file / .kv files" "$db_bytes" "$kv_bytes" \
  "$(ratio "$db_bytes" "$kv_bytes")" "<= 1.5"
