# Sourced by the scripts that start Wine, with $root the repository.
#
# Debian's Wine starts every program, 32-bit or 64-bit, through its 32-bit
# loader. A machine whose kernel cannot run 32-bit x86 programs (no IA-32
# emulation, as in some virtual machines) fails that start with "Exec format
# error", so neither the 32-bit programs nor any Wine command run there. On
# such a machine the Wine commands are pointed at the 64-bit loader, which
# runs 64-bit Windows programs in a 64-bit prefix, and kv_wine_runs_32bit is
# 0; elsewhere nothing changes and it is 1.
kv_wine_runs_32bit=1
if [[ -x /usr/lib/wine/wine ]] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  kv_wine_runs_32bit=0
  kv_wine_shim=$root/build/wine64-only
  mkdir -p "$kv_wine_shim"
  # The commands winepath, wineboot, regedit, ... start "wine-stable". A
  # script, not a link: the loader finds its own files by its name.
  for kv_wine_name in wine wine-stable; do
    rm -f "$kv_wine_shim/$kv_wine_name"
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' > "$kv_wine_shim/$kv_wine_name"
    chmod +x "$kv_wine_shim/$kv_wine_name"
  done
  export PATH=$kv_wine_shim:$PATH WINELOADER=/usr/lib/wine/wine64
fi
# The Windows build these scripts run: the 32-bit one, as it ships, where
# this machine can run it; the 64-bit one otherwise.
if ((kv_wine_runs_32bit)); then
  kv_windows_build=${KV_WINDOWS_BUILD:-build/mingw32}
  kv_windows_toolchain=cmake/mingw-w64-i686.cmake
else
  kv_windows_build=${KV_WINDOWS_BUILD:-build/mingw64}
  kv_windows_toolchain=cmake/mingw-w64-x86_64.cmake
fi
