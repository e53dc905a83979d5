#!/usr/bin/env bash
# The test command: installs dependencies, checks the formatting, builds
# Kvinta! with warnings as errors (a normal build, one with
# AddressSanitizer + UndefinedBehaviorSanitizer and one with ThreadSanitizer) and runs the whole test
# suite in each, runs every fuzz target briefly over its seed corpus, and
# builds and tests the Windows build. One function per build: add a build by
# adding a function and a line at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DKV_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Every tracked C++ file as .clang-format lays it out.
check_format() {
  git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
  echo "test.sh: formatting checked"
}

release_build() {
  run_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

sanitizer_build() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_build build/asan -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF
}

# ThreadSanitizer over the tests that share a run's state between threads
# (a worker thread runs the collection while another reads and stops it).
thread_sanitizer_build() {
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-suppressions.txt \
    run_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TSAN=ON -DKV_BENCH=OFF
}

# The libFuzzer targets, built with clang, each run for a short while over
# its seeds from the interop corpus (read-only; what a run finds goes to
# build/fuzz/corpus/<target>/) with at most 1 GiB of memory. A target
# without seeds starts from nothing.
fuzz_build() {
  local dir=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_BENCH=OFF
  cmake --build "$dir" -j "$jobs" --target fuzz_targets
  local -A seeds=(
    [cabinet_reader_fuzz]=tests/interop/cab
    # the bombs are written by the release build's tests (cli_tests)
    [open_path_fuzz]="tests/interop/cab build/release/fuzz-seeds/open_path"
    [ini_document_fuzz]=tests/interop/ini
    [reg_file_fuzz]=tests/interop/reg
    [rtf_reader_fuzz]=tests/interop/rtf
    [utf_fuzz]=tests/interop/console
    [pe_version_fuzz]=examples/machines/demo-workstation/drives/C/Windows/system32
    [table_text_fuzz]=examples/machines/demo-workstation/temp/Ostrand/Logs
    [finder_fuzz]=tests/interop/console
  )
  local target name
  for target in "$dir"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$dir/corpus/$name" build/release/fuzz-seeds/open_path
    # shellcheck disable=SC2086
    ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="${KV_FUZZ_SECONDS:-20}" \
      -rss_limit_mb=1024 -print_final_stats=1 "$dir/corpus/$name" ${seeds[$name]:-}
  done
  echo "test.sh: fuzz targets ran"
}

# The Windows build: the 32-bit programs that ship, cross-built with
# mingw-w64; the ports' conformance suites under Wine in two fresh prefixes,
# a 64-bit one (the programs run under WoW64) and a 32-bit one (WINEARCH=win32,
# as on 32-bit Windows); then the differential runs (the native build's
# kvinta-cli against kvinta-cli.exe): the demo workstation in a 64-bit prefix
# and the 32-bit workshop computer in a 32-bit one; then the desktop program's
# wiring test.
windows_build() {
  local root=$PWD
  # shellcheck source=scripts/wine-loader.sh
  . scripts/wine-loader.sh
  if ((!kv_wine_runs_32bit)); then
    windows_build_without_32bit
    return
  fi
  local dir=build/mingw32
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=OFF
  cmake --build "$dir" -j "$jobs"
  local arch
  for arch in win64 win32; do
    windows_conformance "$dir" "$arch"
  done
  scripts/differential-run.sh build/release "$dir"
  scripts/differential-run.sh build/release "$dir" examples/machines/workshop-win7-32
  # The desktop program's wiring test under Xvfb on the demo workstation;
  # the screenshots of its states stay in the build folder.
  KV_WINE_FRESH=1 scripts/window.sh --screenshots "$dir/window-screenshots"
}

# The conformance suites of the Windows build in $1 in a fresh Wine prefix
# of the kind $2 (win64 or win32).
windows_conformance() {
  local dir=$1 arch=$2 prefix
  prefix=$(mktemp -d /tmp/kv-wine.XXXXXX)
  echo "test.sh: conformance suites in a $arch Wine prefix"
  WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 \
    ctest --test-dir "$dir" --output-on-failure -LE window
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}

# On a machine that cannot run 32-bit x86 programs (scripts/wine-loader.sh)
# Wine cannot start the 32-bit programs: they are still cross-built, with
# warnings as errors, and the same suites and the wiring test run on the
# 64-bit Windows build in a 64-bit prefix. The differential runs compare
# the 32-bit program with the simulated machine and wait for a machine
# that can run it.
windows_build_without_32bit() {
  echo "test.sh: this machine cannot run 32-bit x86 programs (no IA-32 emulation):" \
       "the 32-bit programs are built, the Windows tests run on the 64-bit build," \
       "the differential runs are left out"
  cmake -S . -B build/mingw32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=OFF -DKV_TESTS=OFF -DKV_WERROR=ON
  cmake --build build/mingw32 -j "$jobs"
  local dir=build/mingw64
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=OFF -DKV_WERROR=ON
  cmake --build "$dir" -j "$jobs"
  windows_conformance "$dir" win64
  KV_WINE_FRESH=1 KV_WINDOWS_BUILD=$dir scripts/window.sh --screenshots "$dir/window-screenshots"
}

check_format
release_build
sanitizer_build
thread_sanitizer_build
fuzz_build
windows_build
echo "test.sh: all tests passed in every build"
