#!/usr/bin/env bash
# Installs every build and test dependency of Kvinta! from Debian packages.
# Safe to run again: apt-get skips what is already installed. Only the
# distribution's default versions are named (clang, not clang-14), so the
# list holds on a newer Debian too.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev clang-format
  libicu-dev libgcab-dev libmspack-dev zlib1g-dev libjpeg62-turbo-dev libssl-dev
  libcli11-dev nlohmann-json3-dev
  libsqlite3-dev libpq-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  cabextract gcab openssl time
  chromium
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 wine32:i386 xvfb
)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# wine32 (the 32-bit Windows programs under Wine) comes from the i386
# architecture; adding it a second time changes nothing, and the package lists
# are fetched again only when it was missing.
added_arch=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  added_arch=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm's client fetches the Windows build's SQLite (cmake/sqlite-amalgamation.cmake);
# a Node.js the machine has already may bring it.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -eq 0 ] && [ $added_arch -eq 0 ]; then
  echo "install-deps: all packages present"
else
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  [ ${#missing[@]} -eq 0 ] ||
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The Russian locale Wine is started with.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
