#!/usr/bin/env bash
# Installs the program into a temporary DESTDIR and builds its Debian package,
# and checks what both hold; the desktop entry and the AppStream metadata go
# through their validators. Usage: install_test.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=org.kovrel.Kovrel
expected=$(printf '%s\n' \
    "usr/bin/kovrel" \
    "usr/share/applications/$id.desktop" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "usr/share/metainfo/$id.metainfo.xml" | sort)
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== install into a DESTDIR"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
installed=$(cd "$work/root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ:"$'\n'"$installed"
[[ -x "$work/root/usr/bin/kovrel" ]] || fail "the program is not executable"
[[ "$("$work/root/usr/bin/kovrel" --version)" == "Kovrel 1.04" ]] || fail "the installed program does not run"

echo "== validators"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || fail "desktop entry"
else
    echo "SKIP: desktop-file-validate is not installed (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo"
else
    echo "SKIP: appstreamcli is not installed (appstream)"
fi
grep -q '^Categories=Game;Utility;$' "$work/root/usr/share/applications/$id.desktop" || fail "categories"
grep -q "<image>.*main-window.png</image>" "$work/root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the README's screenshot is not named"

echo "== Debian package"
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null)
    deb=$(ls "$work"/package/*.deb)
    packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)
    [[ "$packaged" == "$expected" ]] || fail "packaged files differ:"$'\n'"$packaged"
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ "$depends" == *libqt6widgets6* && "$depends" == *libc6* ]] || fail "dependencies: $depends"
    echo "package: $(basename "$deb"), Depends: $depends"
else
    echo "SKIP: dpkg-deb or dpkg-shlibdeps is not installed (dpkg-dev)"
fi
echo "all checks passed"
