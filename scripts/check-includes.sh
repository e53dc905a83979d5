#!/usr/bin/env bash
# Checks the layering of the source tree by its #include lines:
#  - POSIX, ICU, libgcab and libmspack headers only under platform/posix/,
#    platform/simulated/ and console_tools/ (and platform/win32/, where <fcntl.h> and <sys/stat.h> are
#    the C runtime's own);
#  - Win32 headers only under platform/win32/ and window/;
#  - the database engines' headers (SQLite, libpq) only in the archive's
#    engine files, archive/sqlite_database.cc and archive/postgres_database.cc,
#    and <dlfcn.h> there too, which loads libpq when a server is first used;
#  - a folder includes only its own headers and those of the folders below
#    it (the table below; README, "How the pieces fit"), so no two folders
#    depend on each other.
# The test programs, benchmarks and fuzz targets (tests/, bench/, fuzz/)
# exercise the posix build and are not checked.
#
# Usage: scripts/check-includes.sh [source-dir]. Prints every offending line
# and exits 1 when there is one.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The folders each folder may include from, besides itself.
declare -A allowed=(
  [platform]=""
  [platform/posix]="platform"
  [platform/simulated]="platform/posix platform"
  [platform/win32]="platform"
  [log]="platform"
  [settings]="log platform"
  [formats]="settings log platform"
  [engine]="formats settings log platform"
  [collect/system]="engine formats settings log platform"
  [collect/products]="collect/system engine formats settings log platform"
  [collect]="collect/system collect/products engine formats settings log platform"
  [privacy]="formats settings log platform"
  [resultfile]="privacy engine formats settings log platform"
  [viewer]="settings log platform"
  [results]="resultfile viewer engine formats settings log platform"
  [archive]="results collect collect/system collect/products resultfile viewer engine formats settings log platform"
  [known_problems]="archive results resultfile viewer engine formats settings log platform"
  [app]="known_problems archive results collect collect/system collect/products resultfile privacy viewer engine formats settings log platform"
  [console_tools]="platform/simulated platform/posix platform"
  [cli]="app known_problems archive results collect collect/system collect/products resultfile privacy viewer engine formats settings log platform"
  [window]="app known_problems archive results collect collect/system collect/products resultfile privacy viewer engine formats settings log platform platform/win32"
)

posix_headers='openssl/[a-z_0-9]+\.h|unistd\.h|sys/[a-z_/]+\.h|dirent\.h|fcntl\.h|pthread\.h|spawn\.h|signal\.h|termios\.h|poll\.h|dlfcn\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|libgen\.h|netdb\.h|netinet/[a-z_]+\.h|arpa/[a-z_]+\.h|iconv\.h|langinfo\.h|unicode/[a-z_0-9]+\.h|libgcab\.h|libgcab/[a-z_-]+\.h|mspack\.h|glib\.h|gio/[a-z_]+\.h'
win32_headers='windows\.h|bcrypt\.h|windef\.h|winbase\.h|winuser\.h|winreg\.h|wingdi\.h|winnt\.h|winsock2?\.h|ws2tcpip\.h|shlobj\.h|shellapi\.h|shlwapi\.h|commctrl\.h|commdlg\.h|objbase\.h|ole2\.h|oleauto\.h|richedit\.h|wincodec\.h|iphlpapi\.h|comadmin\.h|tlhelp32\.h|psapi\.h|lm\.h|sddl\.h|aclapi\.h|accctrl\.h|io\.h|direct\.h|process\.h'

# The one file each engine's headers may be included in.
declare -A engine_files=(
  [sqlite3.h]="archive/sqlite_database.cc"
  [libpq-fe.h]="archive/postgres_database.cc"
)
# A POSIX header one file outside platform/posix/ may include.
declare -A posix_header_exceptions=(
  [dlfcn.h]="archive/postgres_database.cc"
)

failed=0
report() {
  echo "$1"
  failed=1
}

# The folder a file belongs to: the longest key of the table that prefixes it.
folder_of() {
  local path="$1" best="" key
  for key in "${!allowed[@]}"; do
    if [[ "$path" == "$key/"* && ${#key} -gt ${#best} ]]; then best="$key"; fi
  done
  echo "$best"
}

while IFS= read -r file; do
  folder="$(folder_of "$file")"
  if [[ -z "$folder" ]]; then
    report "$file: in no folder of the layer table (scripts/check-includes.sh)"
    continue
  fi
  while IFS= read -r hit; do
    line="${hit%%:*}"
    text="${hit#*:}"
    if [[ "$text" =~ \#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header="${BASH_REMATCH[1]}"
      lower="${header,,}"
      if [[ "$lower" =~ ^($posix_headers)$ && "$folder" != "platform/posix" &&
            "$folder" != "platform/simulated" && "$folder" != "console_tools" &&
            "$folder" != "platform/win32" && "${posix_header_exceptions[$lower]:-}" != "$file" ]]; then
        report "$file:$line: <$header> belongs under platform/posix/, platform/simulated/ or console_tools/"
      fi
      if [[ "$lower" =~ ^($win32_headers)$ && "$folder" != "platform/win32" && "$folder" != "window" ]]; then
        report "$file:$line: <$header> belongs under platform/win32/ or window/"
      fi
      if [[ -n "${engine_files[$lower]:-}" && "$file" != "${engine_files[$lower]}" ]]; then
        report "$file:$line: <$header> belongs only in ${engine_files[$lower]}"
      fi
    elif [[ "$text" =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header="${BASH_REMATCH[1]}"
      target="$(folder_of "$header")"
      [[ -z "$target" || "$target" == "$folder" ]] && continue
      if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
        report "$file:$line: $folder/ may not include \"$header\" ($target/ is not below it)"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune \
           -o -path ./tests -prune -o -path ./bench -prune -o -path ./fuzz -prune \
           -o -path ./examples -prune -o -path ./scripts -prune \
           -o -type f \( -name '*.cc' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print |
           sed 's#^\./##' | sort)

if [[ "$failed" -ne 0 ]]; then
  echo "check-includes: the layering above is broken" >&2
  exit 1
fi
echo "check-includes: every include respects the layers"
