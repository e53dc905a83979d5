#!/usr/bin/env bash
# Builds the zip a customer downloads: the 32-bit kvinta.exe and
# kvinta-cli.exe (single static programs, stripped of their debugging
# information), a short Russian README.txt that says which Windows they run
# on, and the notices of the third-party code linked into them.
#
# Only the 32-bit programs ship: they are the program the collection is
# described for, on 32-bit Windows and under WoW64 on 64-bit Windows, where
# the system shows them the 32-bit registry view and SysWOW64. A 64-bit
# build would see another machine (other registry view, other system folder,
# other environment) and write other results, so it is not shipped.
#
#   scripts/package-windows.sh [OUT.zip]     default build/Kvinta-windows.zip
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/mingw32-package
out=$(realpath -m "${1:-build/Kvinta-windows.zip}")
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$build" --target kvinta kvinta-cli
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
i686-w64-mingw32-strip -o "$stage/kvinta.exe" "$build/window/kvinta.exe"
i686-w64-mingw32-strip -o "$stage/kvinta-cli.exe" "$build/kvinta-cli.exe"
version=$(sed -n 's/.*kVersionText\[\] = "\(.*\)";/\1/p' engine/version.h)
# Notepad reads UTF-8 with a byte-order mark; lines end in CR LF.
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' <<TEXT
Kvinta! V $version

kvinta.exe     - программа сбора информации о компьютере и установленном ПО
                 ЗЕЛВАНТ и просмотра результатов (файлов .kv).
kvinta-cli.exe - то же из командной строки: kvinta-cli.exe --help.

Установка не нужна: обе программы работают без дополнительных файлов.

Windows: 32-разрядные программы для Windows 7 SP1, 8.1, 10 и 11, как
32-разрядных, так и 64-разрядных (на 64-разрядной Windows они видят
32-разрядный раздел реестра и папку SysWOW64, а разделы 64-разрядных
программ читают отдельно).

Сбор информации: запустите kvinta.exe (лучше от имени Администратора),
выберите вариант сбора и нажмите "Далее". По окончании сбора выберите
"Файл / Сохранить информацию..." и отправьте полученный файл .kv в службу
технической поддержки. Kvinta! не собирает конфиденциальную информацию и
самостоятельно ничего не отсылает.

Снимок экрана: Alt+Shift+F9 (снимок попадает в результат).

Просмотр результата: kvinta.exe файл.kv

Лицензии сторонних компонентов, входящих в программы: THIRD-PARTY-NOTICES.txt.
TEXT
} > "$stage/README.txt"
# What is linked into the programs besides their own code, each with its
# copyright and licence as Debian ships them: CLI11 and nlohmann/json (in
# kvinta-cli.exe), the mingw-w64 runtime with winpthreads, and the GCC
# runtime (libgcc, libstdc++) under the GCC Runtime Library Exception.
{
  printf '\xef\xbb\xbf'
  for part in "CLI11:libcli11-dev" "nlohmann/json:nlohmann-json3-dev" \
              "mingw-w64 runtime, winpthreads:mingw-w64-common" \
              "GCC runtime (libgcc, libstdc++):gcc-mingw-w64-base"; do
    title=${part%%:*}
    file=/usr/share/doc/${part##*:}/copyright
    [[ -f $file ]] || { echo "package-windows: $file is missing" >&2; exit 1; }
    printf '%s\n%s\n\n' "$title" "$(printf '=%.0s' $(seq ${#title}))"
    cat "$file"
    printf '\n\n'
  done | sed 's/$/\r/'
} > "$stage/THIRD-PARTY-NOTICES.txt"
rm -f "$out"
python3 - "$stage" "$out" <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in ("kvinta.exe", "kvinta-cli.exe", "README.txt", "THIRD-PARTY-NOTICES.txt"):
        z.write(os.path.join(stage, name), name)
PY
echo "$out"
