#!/usr/bin/env bash
# The known-problem checks' benchmark.
#
# Collects the demo workstation once, then measures, best of RUNS rounds:
#   - `kvinta-cli check` of that result with all built-in rules, end to end
#     (target: under 200 ms);
#   - `archive check` of all rules over N results (default 1 000) made from
#     it by a seeded generator: other computer names, some with the system
#     drive almost full, some without administrator rights, some with an
#     older program file (target: under 5 s).
#
#   scripts/bench-checks.sh [BUILD_DIR]   (default build/release)
#   N=1000 SEED=7 RUNS=3 scripts/bench-checks.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli=$(realpath "$build/kvinta-cli")
n=${N:-1000}
seed=${SEED:-7}
runs=${RUNS:-3}
[[ -x $cli ]] || { echo "bench-checks: $cli not built" >&2; exit 1; }
for tool in cabextract gcab python3; do
  command -v $tool >/dev/null || { echo "bench-checks: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kv-checks-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$cli" collect --machine examples/machines/demo-workstation --temp "$work/demo" --variant main \
  --out "$work/demo.kv" >/dev/null 2>&1
mkdir -p "$work/base" "$work/kv"
cabextract -q -d "$work/base" "$work/demo.kv"

echo "bench-checks: generating $n results (seed $seed) ..."
python3 - "$work/base" "$work/kv" "$n" "$seed" <<'PY'
import os, random, shutil, subprocess, sys
base, out, n, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(seed)
names = sorted(os.listdir(base))
originals = {name: open(os.path.join(base, name), "rb").read() for name in names}
def ansi(text):
    return text.encode("cp1251")
edits = [
    ("hardware.txt", ansi("DiskFree: 174 Gb"), ansi("DiskFree: 1 Gb")),
    ("software.txt", ansi("Права пользователя: Администратор"),
     ansi("Права пользователя: Нет прав Администратора")),
    ("(VELMAR_Bin)Files.csv", b"21.0.3.1180", b"20.0.1.960"),
]
work = os.path.join(out, "..", "gen")
for i in range(n):
    computer = b"WS-%04d" % rnd.randrange(10000)
    chosen = [e for e in edits if rnd.random() < 0.2]
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for name in names:
        data = originals[name].replace(b"WS-KOLESOV", computer)
        for file, old, new in chosen:
            if file == name:
                data = data.replace(old, new)
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    subprocess.run(["gcab", "-c", "-z", os.path.abspath(os.path.join(out, "r%05d.kv" % i))] + names,
                   cwd=work, check=True, stdout=subprocess.DEVNULL)
shutil.rmtree(work)
PY

best() {  # best wall seconds of RUNS runs of the command, and that run's CPU seconds
  local TIMEFORMAT='%R %U %S' t b="" cpu="" wall user sys
  for ((r = 0; r < runs; r++)); do
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    read -r wall user sys <<<"$t"
    if [[ -z $b ]] || awk -v t="$wall" -v b="$b" 'BEGIN{exit !(t < b)}'; then
      b=$wall
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN{print u + s}')
    fi
  done
  echo "$b $cpu"
}

db="$work/archive.sqlite"
"$cli" archive add --keep-path --db "$db" --temp "$work/t" "$work/kv" >/dev/null
"$cli" check --temp "$work/t" "$work/demo.kv" >/dev/null 2>&1 || true  # the cache, once
read -r t_check cpu_check <<<"$(best "$cli" check --temp "$work/t" "$work/demo.kv")"
read -r t_archive cpu_archive <<<"$(best "$cli" archive check --db "$db" --temp "$work/t")"
fired=$("$cli" archive check --json --db "$db" --temp "$work/t" | grep -c '"evidence"' || true)

# The CPU time beside the wall time: on a busy machine the wall time is the
# one that grows.
printf '\nChecks benchmark: %d results, seed %d, best of %d (wall; CPU)\n' "$n" "$seed" "$runs"
printf '%-44s %9.3fs %8.3fs  %s\n' "check of one result, all rules" "$t_check" "$cpu_check" "< 0.200s"
printf '%-44s %9.3fs %8.3fs  %s\n' "archive check, all rules, $n results" "$t_archive" \
  "$cpu_archive" "< 5s"
printf '%-44s %10d\n' "findings over the archive" "$fired"
