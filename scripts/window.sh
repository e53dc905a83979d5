#!/usr/bin/env bash
# Runs the desktop program kvinta.exe under Wine on the demo workstation.
#
#   scripts/window.sh [FILE.kv]            on the user's display ($DISPLAY)
#   scripts/window.sh --screenshots DIR    under Xvfb: the wiring test drives
#                                          the windows and saves a PNG of
#                                          each main state into DIR
#
# The demo workstation's registry and drive C are laid into a Wine prefix of
# their own (build/wine-window, made once; KV_WINE_FRESH=1 makes it again).
# Builds the Windows programs (32-bit, as they ship) into build/mingw32 first;
# on a machine that cannot run 32-bit programs, the 64-bit ones into
# build/mingw64 (scripts/wine-loader.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The 64-bit Wine loader (Debian keeps it out of PATH when wine32 is there).
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
root=$(pwd)
# shellcheck source=scripts/wine-loader.sh
. scripts/wine-loader.sh
profile=$root/examples/machines/demo-workstation
build=$root/$kv_windows_build
shots=""
args=()
while (($#)); do
  case $1 in
    --screenshots) shots=$(realpath -m "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

# The Windows build as it is, or a first one without the core's tests.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$kv_windows_toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BENCH=OFF -DKV_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target kvinta window_wiring_test

export WINEPREFIX=$root/build/wine-window WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Russian Windows: ANSI 1251, OEM 866.
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
ini_get() { sed -n "/^\[$1\]/,/^\[/p" "$profile/machine.ini" | sed -n "s/^$2 *= *//p" | tr -d '\r' | head -1; }
export USER=$(ini_get Machine UserName)

xvfb=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
if [[ -n $shots || -z ${DISPLAY:-} ]]; then
  # A display of its own: runs side by side must not share a screen or a
  # clipboard.
  display=97
  while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
  Xvfb :$display -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:$display
  sleep 1
fi

if [[ -n ${KV_WINE_FRESH:-} || ! -f $WINEPREFIX/.kv-demo ]]; then
  rm -rf "$WINEPREFIX"
  echo "window: laying the demo workstation into $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  work=$(mktemp -d)
  # regedit reads UTF-16LE files with a byte-order mark; the profile's
  # UTF-8 ones are converted first.
  for reg in "$profile"/registry/*.reg; do
    if [[ $(head -c 2 "$reg" | od -An -tx1 | tr -d ' ') == fffe ]]; then
      cp "$reg" "$work/$(basename "$reg")"
    else
      { printf '\xff\xfe'; sed '1s/^\xef\xbb\xbf//' "$reg" | iconv -f utf-8 -t utf-16le; } > "$work/$(basename "$reg")"
    fi
    # The 64-bit regedit: it writes SOFTWARE keys into the 64-bit view as the
    # profile means them (a 32-bit one would redirect them to WOW6432Node).
    "$wine64" regedit /S "$(winepath -w "$work/$(basename "$reg")")" >/dev/null 2>&1 ||
      echo "window: regedit could not import $(basename "$reg")" >&2
  done
  # Wine draws the windows' frames itself (there is no window manager
  # under Xvfb); the screen is 96 dpi.
  cat > "$work/look.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"
"Managed"="N"
REG
  "$wine64" regedit /S "$(winepath -w "$work/look.reg")" >/dev/null 2>&1
  # Drive C of the profile joins the prefix's (names of any letter case
  # meet, Wine's own files left alone), dated as the profile's [FileDates]
  # dates them on the simulated machine.
  scripts/lay-profile-tree.py "$profile" drives/C "$WINEPREFIX/drive_c"
  wineserver -w
  rm -rf "$work"
  touch "$WINEPREFIX/.kv-demo"
fi

# Wine has no COM+ catalogue: the runs leave COM+ out.
temp_unix=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
mkdir -p "$temp_unix"

if [[ -n $shots ]]; then
  mkdir -p "$shots"
  rm -f "$shots"/*.bmp
  # The demo workstation's result as the stand-in collects it (the main
  # job's result): the wiring test checks it in the window, where its
  # findings are known.
  native=$root/build/release
  if [[ ! -f $native/CMakeCache.txt ]]; then
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$native" --target kvinta-cli kvinta-shell
  demo_work=$(mktemp -d)
  "$native/kvinta-cli" collect --machine "$profile" --temp "$demo_work/temp" --variant main \
    --out "$demo_work/demo.kv" >/dev/null
  cp "$demo_work/demo.kv" "$temp_unix/wiring-demo.kv"
  rm -rf "$demo_work"
  printf '[System_Information]\r\nCOM_Plus=0\r\n' > "$temp_unix/Kvinta.ini"
  status=0
  wine "$build/tests/window/window_wiring_test.exe" --screenshots "$(winepath -w "$shots")" || status=$?
  for bmp in "$shots"/*.bmp; do
    [[ -f $bmp ]] || continue
    python3 scripts/bmp-to-png.py "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
  done
  ls "$shots"
  exit $status
fi

if [[ ! -f $temp_unix/Kvinta.ini ]]; then
  printf '[System_Information]\r\nCOM_Plus=0\r\n' > "$temp_unix/Kvinta.ini"
fi
wine "$build/window/kvinta.exe" "${args[@]}"
