#!/usr/bin/env bash
# The test command: installs dependencies, builds Kvinta! three times (a
# normal build, one with AddressSanitizer + UndefinedBehaviorSanitizer and
# one with ThreadSanitizer) and runs the whole test suite in each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build/asan -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON
# ThreadSanitizer over the tests that share a run's state between threads
# (a worker thread runs the collection while another reads and stops it).
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON -DKV_BENCH=OFF
# The Windows build: cross-built with mingw-w64, its conformance suites run
# under Wine in a fresh prefix, then the differential run of the demo
# workstation (the native build's kvinta-cli against kvinta-cli.exe).
run_windows_build() {
  local dir=build/mingw
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=OFF
  cmake --build "$dir" -j "$jobs"
  local prefix
  prefix=$(mktemp -d /tmp/kv-wine.XXXXXX)
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 \
    ctest --test-dir "$dir" --output-on-failure -LE window
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  scripts/differential-run.sh build/release "$dir"
  # The desktop program's wiring test under Xvfb on the demo workstation;
  # the screenshots of its states stay in the build folder.
  KV_WINE_FRESH=1 scripts/window.sh --screenshots "$dir/window-screenshots"
}
run_windows_build
echo "test.sh: all tests passed in every build"
