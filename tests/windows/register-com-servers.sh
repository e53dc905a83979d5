#!/usr/bin/env bash
# Lays the test COM servers of a Windows build into a Wine prefix and
# registers them there, as a machine profile has them: the COM+ catalogue
# under COMAdmin.COMAdminCatalog and its class id (unless the profile's
# complus.ini says [Catalog] Available = 0) and the materials server as an
# in-process server of the class Materials.Server (when the profile's
# machine.ini has a [MaterialsServer] section). Each DLL reads its answers
# from the profile's INI files, copied beside it as UTF-16 text.
#
#   tests/windows/register-com-servers.sh PREFIX MINGW_BUILD PROFILE
#
# The DLLs and their INI files go into PREFIX/kvinta-com-servers, outside
# drive C, where no collector looks (Wine's drive Z reaches them). They are
# registered in the registry view of their bitness: a 32-bit build's in the
# 32-bit view (WOW6432Node) of a 64-bit prefix.
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: $0 PREFIX MINGW_BUILD PROFILE" >&2; exit 2; }
prefix=$(realpath "$1")
build=$(realpath "$2")
profile=$(realpath "$3")
export WINEPREFIX=$prefix
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

servers=$build/com_servers
for dll in complus_catalogue_server.dll materials_server.dll; do
  [[ -f $servers/$dll ]] || { echo "register-com-servers: no $servers/$dll" >&2; exit 1; }
done
[[ -d $prefix/drive_c ]] || { echo "register-com-servers: $prefix is no Wine prefix" >&2; exit 1; }

# The DLLs' machine: the PE header's offset is at 0x3c, its machine field
# 4 bytes into it (0x8664 for x86-64, 0x14c for x86).
pe_offset=$(od -An -tu4 -j60 -N4 "$servers/materials_server.dll" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$servers/materials_server.dll" | tr -d ' ')
if [[ -d $prefix/drive_c/windows/syswow64 ]]; then
  regedit() { "$wine64" regedit "$@"; }
  # A 64-bit regedit writes WOW6432Node keys into the 32-bit view.
  [[ $machine == 8664 ]] && classes='HKEY_LOCAL_MACHINE\Software\Classes' ||
    classes='HKEY_LOCAL_MACHINE\Software\Classes\Wow6432Node'
else
  [[ $machine != 8664 ]] || { echo "register-com-servers: a 64-bit build in a 32-bit prefix" >&2; exit 1; }
  regedit() { wine regedit "$@"; }
  classes='HKEY_LOCAL_MACHINE\Software\Classes'
fi

ini_get() {
  [[ -f $1 ]] || return 0
  sed -n "/^\[$2\]/I,/^\[/p" "$1" | sed -n "s/^$3 *= *//Ip" | tr -d '\r' | head -1
}
# The Windows path of a file in the prefix: Wine's drive Z is the root.
windows_path() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }
# UTF-8 text (with or without a byte-order mark) as UTF-16LE with one.
utf16() { printf '\xff\xfe'; sed '1s/^\xef\xbb\xbf//' "$1" | iconv -f utf-8 -t utf-16le; }

# Whether the profile's registry files (UTF-8, or UTF-16 with a byte-order
# mark) mention text, in any case.
profile_registry_mentions() {
  local reg all=""
  for reg in "$profile"/registry/*.reg; do
    [[ -f $reg ]] || continue
    if [[ $(head -c 2 "$reg" | od -An -tx1 | tr -d ' ') == fffe ]]; then
      all+=$(iconv -f utf-16 -t utf-8 "$reg")
    else
      all+=$(<"$reg")
    fi
  done
  [[ ${all,,} == *"${1,,}"* ]]
}

folder=$prefix/kvinta-com-servers
mkdir -p "$folder"
cp "$servers/complus_catalogue_server.dll" "$servers/materials_server.dll" "$folder/"
for ini in complus.ini machine.ini; do
  rm -f "$folder/$ini"
  [[ ! -f $profile/$ini ]] || utf16 "$profile/$ini" > "$folder/$ini"
done

escaped() { local p; p=$(windows_path "$1"); echo "${p//\\/\\\\}"; }
reg=$folder/register.reg
{
  echo 'Windows Registry Editor Version 5.00'
  if [[ $(ini_get "$profile/complus.ini" Catalog Available) != 0 ]]; then
    catalogue='{F618C514-DFB8-11D1-A2CF-00805FC79235}'
    for view in 'HKEY_LOCAL_MACHINE\Software\Classes' "$classes"; do
      printf '\n[%s\\COMAdmin.COMAdminCatalog]\n@="COMAdmin.COMAdminCatalog"\n' "$view"
      printf '\n[%s\\COMAdmin.COMAdminCatalog\\CLSID]\n@="%s"\n' "$view" "$catalogue"
    done
    printf '\n[%s\\CLSID\\%s]\n@="COMAdmin.COMAdminCatalog"\n' "$classes" "$catalogue"
    printf '\n[%s\\CLSID\\%s\\ProgID]\n@="COMAdmin.COMAdminCatalog"\n' "$classes" "$catalogue"
    printf '\n[%s\\CLSID\\%s\\InprocServer32]\n@="%s"\n"ThreadingModel"="Both"\n' \
      "$classes" "$catalogue" "$(escaped "$folder/complus_catalogue_server.dll")"
  fi
  # The server's class where the profile registers it or says how it
  # answers; without [MaterialsServer] the server does not start.
  materials='{7C2E91A4-3F60-4B1D-A5C8-0E6D2B93F417}'
  if grep -qi '^\[MaterialsServer\]' "$profile/machine.ini" 2>/dev/null ||
     profile_registry_mentions "$materials"; then
    printf '\n[%s\\CLSID\\%s\\InprocServer32]\n@="%s"\n"ThreadingModel"="Both"\n' \
      "$classes" "$materials" "$(escaped "$folder/materials_server.dll")"
  fi
} | iconv -f utf-8 -t utf-16le | { printf '\xff\xfe'; cat; } > "$reg"
regedit /S "$(windows_path "$reg")" >/dev/null 2>&1 ||
  { echo "register-com-servers: regedit could not import $reg" >&2; exit 1; }
