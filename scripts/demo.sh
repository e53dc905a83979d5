#!/usr/bin/env bash
# The main job: installs the dependencies, builds Kvinta!, runs one
# collection run on the demo workstation (a simulated Russian Windows 10
# machine, examples/machines/demo-workstation) and packs the result into a
# .kv file.
#
#   scripts/demo.sh [OUT.kv]
#
# OUT.kv defaults to build/demo/WS-KOLESOV.kv. The machine's temporary
# folder is build/demo/temp; the workspace of the run is its KV_Temp folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target kvinta-cli kvinta-shell

demo_dir="$root/build/demo"
temp_dir="$demo_dir/temp"
out=${1:-"$demo_dir/WS-KOLESOV.kv"}
# The default result belongs to this script: a new run replaces it. A file
# named on the command line is never overwritten (collect refuses it).
[ $# -ge 1 ] || rm -f "$out"
case "$out" in /*) ;; *) out="$root/$out" ;; esac
mkdir -p "$temp_dir" "$(dirname "$out")"

build/release/kvinta-cli collect \
  --machine examples/machines/demo-workstation \
  --temp "$temp_dir" \
  --variant main \
  --out "$out"

echo
echo "demo.sh: workspace of the run: $temp_dir/KV_Temp"
echo "demo.sh: result file:          $out"
