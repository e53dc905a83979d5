#!/usr/bin/env bash
# Builds the zip a customer downloads: kvinta.exe and kvinta-cli.exe (single
# static programs, stripped of their debugging information) and a short
# Russian README.txt.
#
#   scripts/package-windows.sh [OUT.zip]     default build/Kvinta-windows.zip
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/mingw-package
out=$(realpath -m "${1:-build/Kvinta-windows.zip}")
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF -DKV_BENCH=OFF >/dev/null
cmake --build "$build" --target kvinta kvinta-cli
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
x86_64-w64-mingw32-strip -o "$stage/kvinta.exe" "$build/window/kvinta.exe"
x86_64-w64-mingw32-strip -o "$stage/kvinta-cli.exe" "$build/kvinta-cli.exe"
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

Сбор информации: запустите kvinta.exe (лучше от имени Администратора),
выберите вариант сбора и нажмите "Далее". По окончании сбора выберите
"Файл / Сохранить информацию..." и отправьте полученный файл .kv в службу
технической поддержки. Kvinta! не собирает конфиденциальную информацию и
самостоятельно ничего не отсылает.

Снимок экрана: Alt+Shift+F9 (снимок попадает в результат).

Просмотр результата: kvinta.exe файл.kv
TEXT
} > "$stage/README.txt"
rm -f "$out"
python3 - "$stage" "$out" <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in ("kvinta.exe", "kvinta-cli.exe", "README.txt"):
        z.write(os.path.join(stage, name), name)
PY
echo "$out"
