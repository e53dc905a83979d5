#!/usr/bin/env bash
# The differential run: one collection of a machine profile twice, by
# kvinta-cli on the posix stand-in and by kvinta-cli.exe under Wine on the
# real Windows API, with the profile laid into a fresh Wine prefix; then the
# two workspaces are compared file by file, byte for byte.
#
#   scripts/differential-run.sh [NATIVE_BUILD] [MINGW_BUILD] [PROFILE]
#
# Defaults: build/release, build/mingw32, examples/machines/demo-workstation.
# The prefix is 64-bit for a 64-bit profile (the 32-bit kvinta-cli.exe runs
# under WoW64 there) and 32-bit (WINEARCH=win32) for a 32-bit one.
# Exits 1 when a file differs that is not listed below as unable to match,
# 2 on a machine that cannot run 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
# The 64-bit Wine loader (Debian keeps it out of PATH when wine32 is there).
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
root=$(pwd)
# shellcheck source=scripts/wine-loader.sh
. scripts/wine-loader.sh
if ((!kv_wine_runs_32bit)); then
  echo "differential-run: this machine cannot run 32-bit x86 programs, so Wine cannot start" \
       "the 32-bit kvinta-cli.exe that the run compares with the simulated machine" >&2
  exit 2
fi
native_build=$(realpath "${1:-build/release}")
mingw_build=$(realpath "${2:-build/mingw32}")
profile=$(realpath "${3:-examples/machines/demo-workstation}")
[[ -x $native_build/kvinta-cli ]] || { echo "differential-run: no $native_build/kvinta-cli" >&2; exit 1; }
[[ -f $mingw_build/kvinta-cli.exe ]] || { echo "differential-run: no $mingw_build/kvinta-cli.exe" >&2; exit 1; }

# What cannot match, and why. Each line: a shell pattern of workspace file
# names, a tab, the reason.
cannot_match=$(cat <<'LIST'
Kvinta!.rtf	the event log: times of day and durations of the two runs
Kvinta!.txt	the run summary: times of day and durations of the two runs
Kvinta.ini	the settings copy: [position] and [Start] hold the time of the run
(cmd)*	console tool output: the stand-in's canned tools against Wine's own programs
(REG)*	reg export runs Wine's reg.exe, which writes its own export format
hardware.txt	processors, memory, screen, display devices and adapters are the host's under Wine
software.txt	system facts (Windows version, names, folders) are Wine's own
Paths.txt	the environment and special folders are Wine's own
DxDiag.txt	console tool output: Wine has a dxdiag of its own
Office.txt	reg export of Wine's reg.exe, in its own format
(Brakwell_BT_Settings)Files.csv	a "-1" row of a file the profile's [Locks] hold open: nothing holds it under Wine
(COD)Files.csv	a "-1" row of a file the profile's [Locks] hold open: nothing holds it under Wine
(Materials)Files.csv	a "-1" row of a file the profile's [Locks] hold open: nothing holds it under Wine
(Mendrel_HotFix)Files.csv	a "-1" row of a file the profile's [Locks] hold open: nothing holds it under Wine
(Mendrel_Server)Files.csv	a "-1" row of a file the profile's [Locks] hold open: nothing holds it under Wine
(VELMAR_Bin)Files.csv	a "-1" row of a file the profile's [Locks] hold open: nothing holds it under Wine
Zelvant_Applications.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
Zelvant_Applications_Proxy.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
Brakwell_Server_Applications.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
Zelvant_Sync.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
Mendrel_Server_Applications.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
MendrelInv.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
Measurement.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
Zelvant_BPM.rtf	a COM+ report from the test catalogue: matched with the 64-bit build; listed until a run of the 32-bit program has been seen to match
(Materials)Set.txt	the materials report: the profile's [Locks] hold Materials.exe open, its size reads "-1": nothing holds it under Wine
(Tarnel-Quill)_Log.csv	Wine names its Windows folder "C:\windows": the row of a log in its Temp shows that name
Archive.TXT	the packer's listing of the result file, written only by the Wine run (--out)
Kvinta_CAB.txt	the packer's directives, written only by the Wine run (--out)
setup.inf	the packer's report, written only by the Wine run (--out)
LIST
)

work=$(mktemp -d /tmp/kv-differential.XXXXXX)
trap 'wineserver -k >/dev/null 2>&1 || true; [[ -n ${KV_DIFF_KEEP:-} ]] || rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Russian Wine: ANSI 1251 and OEM 866 as on the profile's machine.
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
ini_get() { sed -n "/^\[$1\]/,/^\[/p" "$profile/machine.ini" | sed -n "s/^$2 *= *//p" | tr -d '\r' | head -1; }
user=$(ini_get Machine UserName)
# Wine's time zone is the host's: the profile's offset from UTC in minutes
# as a POSIX zone (whole hours).
zone=$(ini_get Machine TimeZone)
if [[ -n $zone ]]; then
  hours=$((zone / 60))
  if ((hours > 0)); then export TZ="Etc/GMT-$hours"; elif ((hours < 0)); then export TZ="Etc/GMT+$((-hours))"; else export TZ=UTC; fi
fi
temp_windows=$(ini_get Folders Temp)
# The Wine user is named after the Unix user in $USER.
export USER=${user:-kvinta}

# The profile's kind of Windows: a 32-bit one gets a 32-bit prefix. The
# registry is laid by the prefix's own regedit: in a 64-bit prefix the 64-bit
# one (wine64), which writes SOFTWARE keys into the 64-bit view as the
# profile means them (a 32-bit regedit would see them redirected into
# WOW6432Node).
if [[ $(ini_get Machine Is64Bit) == 0 ]]; then
  export WINEARCH=win32
  regedit() { wine regedit "$@"; }
else
  export WINEARCH=win64
  regedit() { "$wine64" regedit "$@"; }
fi
echo "differential-run: a fresh $WINEARCH Wine prefix in $WINEPREFIX"
wineboot -i >/dev/null 2>&1
# Both registry views: a 64-bit regedit takes WOW6432Node keys into the
# 32-bit view, as a 64-bit Windows exports them.
# regedit takes version 5 files as UTF-16LE with a byte-order mark; the
# profile's UTF-8 ones are converted first.
for reg in "$profile"/registry/*.reg; do
  utf16=$work/$(basename "$reg")
  if [[ $(head -c 2 "$reg" | od -An -tx1 | tr -d ' ') == fffe ]]; then
    cp "$reg" "$utf16"
  else
    { printf '\xff\xfe'; sed '1s/^\xef\xbb\xbf//' "$reg" | iconv -f utf-8 -t utf-16le; } > "$utf16"
  fi
  regedit /S "$(winepath -w "$utf16")" >/dev/null 2>&1 ||
    echo "differential-run: regedit could not import $(basename "$reg")" >&2
done
# The build's test COM servers answer as the profile's COM+ catalogue and
# materials server.
tests/windows/register-com-servers.sh "$WINEPREFIX" "$mingw_build" "$profile"
# The temporary folder where the profile has it.
if [[ -n $temp_windows ]]; then
  cat > "$work/env.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Environment]
"TEMP"="${temp_windows//\\/\\\\}"
"TMP"="${temp_windows//\\/\\\\}"
"USERPROFILE"="C:\\\\Users\\\\${USER}"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList]
"ProfilesDirectory"="C:\\\\Users"
REG
  regedit /S "$(winepath -w "$work/env.reg")" >/dev/null 2>&1
fi
# Drive C and the temporary folder's files join the prefix's (names of any
# letter case meet, Wine's own files are left alone), dated as the profile's
# [FileDates] dates them on the simulated machine.
scripts/lay-profile-tree.py "$profile" drives/C "$WINEPREFIX/drive_c"
if [[ -n $temp_windows ]]; then
  # The temporary folder exists on the profile's machine, with files or not.
  temp_unix=$(winepath -u "$temp_windows" 2>/dev/null)
  mkdir -p "$temp_unix"
  [[ ! -d $profile/temp ]] || scripts/lay-profile-tree.py "$profile" temp "$temp_unix"
fi
wineserver -w

# Both runs collect the main variant; under Wine the COM+ catalogue and the
# materials server are the test servers registered above. The Wine run also
# packs its workspace into a result file, which the native kvinta-cli must
# open.
echo "differential-run: collecting natively"
native_temp=$work/native-temp
set +e
# A collection takes a minute or two; one that hangs fails the run (exit 124).
timeout 600 "$native_build/kvinta-cli" collect --machine "$profile" --temp "$native_temp" \
  --variant main > "$work/native.out" 2>&1
native_rc=$?
echo "differential-run: collecting under Wine"
(cd "$mingw_build" && timeout 900 wine kvinta-cli.exe collect --variant main \
  --out 'C:\kv-differential.kv') > "$work/wine.out" 2>&1
wine_rc=$?
set -e
wine_temp=$(winepath -u "${temp_windows:-C:\\users\\$USER\\Temp}" 2>/dev/null)
native_ws=$native_temp/KV_Temp
wine_ws=$wine_temp/KV_Temp
echo "native run: exit $native_rc; Wine run: exit $wine_rc"
[[ $native_rc -eq 0 && $wine_rc -eq 0 ]] || {
  echo "differential-run: a run failed" >&2; tail -20 "$work/native.out" "$work/wine.out" >&2; exit 1; }
# The result file the Wine run packed, read by the native kvinta-cli: its
# catalogue of nodes and the installed programs list.
wine_kv=$WINEPREFIX/drive_c/kv-differential.kv
[[ -s $wine_kv ]] || { echo "differential-run: the Wine run wrote no result file" >&2; exit 1; }
"$native_build/kvinta-cli" nodes --temp "$work/show-temp" "$wine_kv" > "$work/wine-kv-nodes.txt"
"$native_build/kvinta-cli" show --temp "$work/show-temp" "$wine_kv" "Установленные программы" \
  > "$work/wine-kv-programs.txt"
echo "differential-run: the Wine result file opens natively" \
     "($(grep -c . "$work/wine-kv-nodes.txt") catalogue lines," \
     "$(grep -c . "$work/wine-kv-programs.txt") lines of installed programs)"
[[ -d $native_ws ]] || { echo "differential-run: the native run left no workspace" >&2; cat "$work/native.out" >&2; exit 1; }
[[ -d $wine_ws ]] || { echo "differential-run: the Wine run left no workspace" >&2; cat "$work/wine.out" >&2; exit 1; }

reason_of() {
  local name=$1 pattern reason
  while IFS=$'\t' read -r pattern reason; do
    # shellcheck disable=SC2053
    if [[ $name == $pattern ]]; then echo "$reason"; return; fi
  done <<< "$cannot_match"
}

same=0 explained=0 unexplained=0
report() { printf '  %-10s %s%s\n' "$1" "$2" "${3:+ ($3)}"; }
mapfile -t names < <( (cd "$native_ws" && ls -A; cd "$wine_ws" && ls -A) | sort -u)
for name in "${names[@]}"; do
  reason=$(reason_of "$name")
  if [[ ! -e $native_ws/$name ]]; then
    state="only-wine"
  elif [[ ! -e $wine_ws/$name ]]; then
    state="only-native"
  elif cmp -s "$native_ws/$name" "$wine_ws/$name"; then
    same=$((same + 1)); continue
  else
    state="differs"
  fi
  if [[ -n $reason ]]; then
    explained=$((explained + 1))
    report "$state" "$name" "$reason"
  else
    unexplained=$((unexplained + 1))
    report "$state" "$name" "UNEXPLAINED"
    if [[ $state == differs && ${KV_DIFF_SHOW:-1} == 1 ]]; then
      diff <(iconv -f cp1251 -t utf-8 "$native_ws/$name" 2>/dev/null || cat "$native_ws/$name") \
           <(iconv -f cp1251 -t utf-8 "$wine_ws/$name" 2>/dev/null || cat "$wine_ws/$name") |
        head -"${KV_DIFF_LINES:-8}" | sed 's/^/      /' || true
    fi
  fi
done
echo "differential-run: $same files identical, $explained differ for the reasons listed," \
     "$unexplained unexplained"
[[ $unexplained -eq 0 ]]
