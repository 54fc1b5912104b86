#!/usr/bin/env bash
# Checks the Windows zip and installer that the build made: the zip holds
# exactly kovrel.exe, README.md and LICENSE.txt, the program is one static
# 64-bit GUI program with its icon, manifest and version resource; then, under
# Wine in a prefix of its own, the installer run silently installs for the
# user alone (program, uninstaller, Start-menu shortcut, the entry in the
# installed programs), and the uninstaller removes all of it but the settings.
# Usage: install_windows_test.sh <build folder> <version> <read_resources.exe>
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
read_resources=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
zip=$build/kovrel-$version-win64.zip
installer=$build/kovrel-$version-setup.exe
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kovrel'
work=$(mktemp -d /tmp/kovrel-install-test.XXXXXX)
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
stop() { echo "FAIL: $*" >&2; exit 1; }

# The prefix: a copy of the untouched one the test run prepared
# (KOVREL_WINE_TEMPLATE, from dev.sh test-windows), which is much quicker than
# making one; else a new one.
template=${KOVREL_WINE_TEMPLATE:-}
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No menu entries or file associations in the home folder for the shortcut.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
if [[ -n "$template" && -f "$template/system.reg" && "$template" == /tmp/* ]]; then
    cp -a "$template" "$WINEPREFIX"
else
    wineboot --init >/dev/null 2>&1 || true
fi

# Windows paths of the prefix as Linux paths.
unix_path() { local path=${1//\\//}; echo "$WINEPREFIX/drive_c/${path#C:/}"; }
reg_value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$registry"; }

echo "== the zip"
[[ -f "$zip" ]] || stop "$zip is missing: build the package_windows target"
[[ -f "$installer" ]] || stop "$installer is missing: build the package_windows target"
listed=$(cd "$work" && cmake -E tar tf "$zip" | sort)
[[ "$listed" == $'LICENSE.txt\nREADME.md\nkovrel.exe' ]] || fail "the zip holds:"$'\n'"$listed"
mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
program=$work/unzipped/kovrel.exe
cmp "$source_dir/README.md" "$work/unzipped/README.md" || fail "README.md differs from the source's"
# The licence with CR LF line ends, for Notepad before Windows 10.
sed 's/$/\r/' "$source_dir/LICENSE" | cmp - "$work/unzipped/LICENSE.txt" \
    || fail "LICENSE.txt is not LICENSE with CR LF line ends"

echo "== the program"
headers=$(x86_64-w64-mingw32-objdump -p -h "$program")
grep -q '^Magic.*20b.*(PE32+)' <<<"$headers" || fail "kovrel.exe is not a 64-bit program"
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "kovrel.exe is not a GUI program"
# One static program: only the system's own DLLs, no MinGW runtime beside it.
dlls=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u)
runtime=$(grep -E '^(libstdc\+\+|libgcc|libwinpthread|libssp)' <<<"$dlls" || true)
[[ -z "$runtime" ]] || fail "kovrel.exe needs the MinGW runtime DLLs: $runtime"
grep -q '\.debug_' <<<"$headers" && fail "the shipped kovrel.exe keeps its debug sections"

echo "== its resources"
minor=${version#*.}
numbers="${version%%.*}.$((10#$minor)).0.0"
expected="FILEVERSION $numbers
PRODUCTVERSION $numbers
FILETYPE application
Translation 0409 1200
CompanyName The Kovrel developers
FileDescription Kovrel
FileVersion $version
InternalName kovrel
LegalCopyright Copyright (c) 2026 The Kovrel developers
OriginalFilename kovrel.exe
ProductName Kovrel
ProductVersion $version
icon 16x16-32bit 24x24-32bit 32x32-32bit 48x48-32bit 256x256-32bit"
resources=$(wine "$read_resources" "Z:$program" "Z:$work/manifest.xml") || fail "read_resources failed"
[[ "$resources" == "$expected" ]] \
    || fail "the resources differ:"$'\n'"$(diff <(echo "$expected") <(echo "$resources") || true)"
# The program's own manifest, not the toolchain's default one.
cmp "$source_dir/src/win32/resources/kovrel.exe.manifest" "$work/manifest.xml" \
    || fail "the embedded manifest is not src/win32/resources/kovrel.exe.manifest"

echo "== install, silently"
wine reg query "$uninstall_key" >/dev/null 2>&1 && stop "the fresh prefix has Kovrel installed already"
# What Wine reports while it runs the installer is kept, for a failure. A
# start that installed nothing at all (no folder, no entry) is shown and tried
# once more: on a loaded machine Wine has once ended a silent install with
# status 1 before the installer did anything. A fault of the installer itself
# fails both times.
install_status=0
WINEDEBUG=err+all,fixme-all wine "$installer" /S 2>"$work/install.log" || install_status=$?
if ((install_status != 0)) \
    && ! compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local/Programs/Kovrel" >/dev/null \
    && ! wine reg query "$uninstall_key" >/dev/null 2>&1; then
    echo "The installer ended with status $install_status and installed nothing; Wine said:"
    tail -n 40 "$work/install.log"
    echo "== install, silently, once more"
    install_status=0
    WINEDEBUG=err+all,fixme-all wine "$installer" /S 2>"$work/install.log" || install_status=$?
fi
if ((install_status != 0)); then
    tail -n 40 "$work/install.log" >&2
    stop "the installer failed with status $install_status"
fi
registry=$(wine reg query "$uninstall_key" | tr -d '\r') || stop "no entry in the installed programs"
location=$(reg_value InstallLocation)
[[ "$location" =~ ^C:\\users\\([^\\]+)\\AppData\\Local\\Programs\\Kovrel$ ]] \
    || stop "installed to $location, not %LOCALAPPDATA%\\Programs\\Kovrel"
user_folder=$(unix_path "C:\\users\\${BASH_REMATCH[1]}")
folder=$(unix_path "$location")
installed=$(cd "$folder" && find . -mindepth 1 | sed 's|^\./||' | sort)
[[ "$installed" == $'LICENSE.txt\nREADME.md\nkovrel.exe\nuninstall.exe' ]] \
    || fail "the install folder holds:"$'\n'"$installed"
cmp "$program" "$folder/kovrel.exe" || fail "the installed kovrel.exe is not the zip's"
cmp "$work/unzipped/LICENSE.txt" "$folder/LICENSE.txt" || fail "the installed LICENSE.txt is not the zip's"

shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kovrel.lnk"
[[ -f "$shortcut" ]] || fail "no shortcut in the user's Start menu"
# Its target and its working folder (UTF-16 in the file: the NULs dropped).
shortcut_text=$(tr -d '\0' <"$shortcut")
[[ "$shortcut_text" == *"$location\\kovrel.exe"* ]] || fail "the shortcut does not start $location\\kovrel.exe"
without_target=${shortcut_text//"$location\\kovrel.exe"/}
[[ "$without_target" == *"$location"* ]] || fail "the shortcut does not start in $location"

check_value() {  # name, expected value
    local value
    value=$(reg_value "$1")
    [[ "$value" == "$2" ]] || fail "$1 in the installed programs is '$value', not '$2'"
}
check_value DisplayName Kovrel
check_value DisplayVersion "$version"
check_value Publisher "The Kovrel developers"
check_value DisplayIcon "$location\\kovrel.exe,0"
check_value UninstallString "\"$location\\uninstall.exe\""
check_value QuietUninstallString "\"$location\\uninstall.exe\" /S"
check_value NoModify 0x1
check_value NoRepair 0x1
size=$(reg_value EstimatedSize)
program_kib=$(( $(stat -c %s "$program") / 1024 ))
(( size >= program_kib && size < program_kib + 1024 )) \
    || fail "EstimatedSize is $((size)) KiB for a program of $program_kib KiB"

echo "== uninstall, silently, with the settings beside the program and in %APPDATA%"
printf '[main]\r\nwowpath=C:\\Games\\WoW\\Wow.exe\r\nFullInfo=1\r\n' >"$folder/kovrel.ini"
mkdir -p "$user_folder/AppData/Roaming/Kovrel"
cp "$folder/kovrel.ini" "$user_folder/AppData/Roaming/Kovrel/kovrel.ini"
cp "$folder/kovrel.ini" "$work/kovrel.ini"
wine "$folder/uninstall.exe" /S || fail "the uninstaller failed with status $?"
# It runs on from a copy of itself in the temporary folder: wait for every
# process of the prefix to end.
wineserver -w
left="(the folder is gone)"
[[ -d "$folder" ]] && left=$(cd "$folder" && find . -mindepth 1 | sed 's|^\./||' | sort)
[[ "$left" == kovrel.ini ]] || fail "the install folder holds after uninstalling:"$'\n'"$left"
cmp "$work/kovrel.ini" "$folder/kovrel.ini" || fail "kovrel.ini beside the program changed"
cmp "$work/kovrel.ini" "$user_folder/AppData/Roaming/Kovrel/kovrel.ini" || fail "%APPDATA%\\Kovrel\\kovrel.ini changed"
[[ ! -e "$shortcut" ]] || fail "the shortcut is still there"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the entry in the installed programs is still there"

((failed == 0)) || exit 1
echo "PASS: the zip, the program's resources, install and uninstall"
