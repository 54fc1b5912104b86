#!/usr/bin/env bash
# Installs the program into a temporary DESTDIR and builds its Debian package,
# and checks what both hold: the desktop entry and the AppStream metadata go
# through their validators, the manual page through groff, the program's ELF
# through readelf for Debian's hardening, and the package through lintian,
# which must report no error and no warning; every other tag it reports must
# be explained in the README's Packaging section.
# Usage: install_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=org.kovrel.Kovrel
expected=$(printf '%s\n' \
    "usr/bin/kovrel" \
    "usr/share/applications/$id.desktop" \
    "usr/share/bash-completion/completions/kovrel" \
    "usr/share/doc/kovrel/changelog.gz" \
    "usr/share/doc/kovrel/copyright" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "usr/share/man/man1/kovrel.1.gz" \
    "usr/share/metainfo/$id.metainfo.xml" | sort)
fail() { echo "FAIL: $*" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

echo "== install into a DESTDIR"
root=$work/root
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ:"$'\n'"$installed"
[[ -x "$root/usr/bin/kovrel" ]] || fail "the program is not executable"
[[ "$("$root/usr/bin/kovrel" --version)" == "Kovrel 1.04" ]] || fail "the installed program does not run"
cmp "$source_dir/data/kovrel.bash-completion" "$root/usr/share/bash-completion/completions/kovrel" \
    || fail "the installed completion differs from data/kovrel.bash-completion"
# gzip -9n: the same bytes from the same text, no name or time stamp inside.
for pair in "kovrel.1:usr/share/man/man1/kovrel.1.gz" "changelog:usr/share/doc/kovrel/changelog.gz"; do
    gzip -9n -c "$source_dir/data/${pair%%:*}" | cmp - "$root/${pair#*:}" \
        || fail "${pair#*:} is not data/${pair%%:*} compressed with gzip -9n"
done

echo "== validators"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry"
else
    echo "SKIP: desktop-file-validate is not installed (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo"
else
    echo "SKIP: appstreamcli is not installed (appstream)"
fi
grep -q '^Categories=Game;Utility;$' "$root/usr/share/applications/$id.desktop" || fail "categories"
grep -q "<image>.*main-window.png</image>" "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the README's screenshot is not named"

echo "== manual page"
if command -v groff >/dev/null; then
    warnings=$(zcat "$root/usr/share/man/man1/kovrel.1.gz" | LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z 2>&1)
    [[ -z "$warnings" ]] || fail "groff warns about the manual page:"$'\n'"$warnings"
else
    fail "groff is not installed (groff-base, which ./dev.sh installs)"
fi
# What the page says is held to the program by manual_page_test.

echo "== hardening"
program=$root/usr/bin/kovrel
readelf -h "$program" | grep -Eq 'Type:[[:space:]]+DYN' || fail "not a position-independent executable"
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
readelf -dW "$program" | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*\bNOW\b' \
    || fail "no immediate binding (-z now)"
symbols=$(readelf --dyn-syms -W "$program")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
# _FORTIFY_SOURCE shows in the ELF only as __*_chk calls where the compiler
# knows a buffer's size, which the program's calls (into containers) never
# let it: the compile lines of its sources say it instead, the last word on
# _FORTIFY_SOURCE and on optimisation counting.
build_type=$(cache_value CMAKE_BUILD_TYPE)
case "$build_type" in
Release | RelWithDebInfo | MinSizeRel)
    commands=$(grep -o '"command": "[^"]*"' "$build/compile_commands.json" | grep -F "$source_dir/src/" || true)
    [[ -n "$commands" ]] || fail "no compile commands for the sources under src/"
    while IFS= read -r command; do
        fortify=$(grep -o -- ' -[UD]_FORTIFY_SOURCE[=0-9]*' <<<"$command" | tail -n 1)
        optimise=$(grep -o -- ' -O[0-9sgz]*' <<<"$command" | tail -n 1)
        [[ "$fortify" == " -D_FORTIFY_SOURCE=2" && -n "$optimise" && "$optimise" != " -O0" ]] \
            || fail "not fortified with optimisation:${command##* }"
    done <<<"$commands"
    ;;
*) echo "no fortify check: a $build_type build does not optimise" ;;
esac

echo "== Debian package"
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null)
    deb=$(ls "$work"/package/*.deb)
    packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)
    [[ "$packaged" == "$expected" ]] || fail "packaged files differ:"$'\n'"$packaged"
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ "$depends" == *libqt6widgets6* && "$depends" == *libc6* ]] || fail "dependencies: $depends"
    [[ "$(dpkg-deb -f "$deb" Section)" == utils ]] || fail "section: $(dpkg-deb -f "$deb" Section)"
    # What makes it work in a player's hands: Wine for the Windows games,
    # bash-completion to load the completion, the fonts of the window.
    recommends=$(dpkg-deb -f "$deb" Recommends)
    for wanted in wine fonts-liberation bash-completion; do
        tr -d ' ' <<<"$recommends" | tr ',' '\n' | grep -qx -- "$wanted" \
            || fail "the package does not recommend $wanted (Recommends: $recommends)"
    done
    # Owners and modes: root:root, folders and programs 0755, the rest 0644.
    bad=$( (dpkg-deb --fsys-tarfile "$deb" | tar -tvf -; dpkg-deb --ctrl-tarfile "$deb" | tar -tvf -) |
        awk '$2 != "root/root" ||
             ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
             ($1 ~ /^-/ && $NF ~ /usr\/bin\/kovrel$/ && $1 != "-rwxr-xr-x") ||
             ($1 ~ /^-/ && $NF !~ /usr\/bin\/kovrel$/ && $1 != "-rw-r--r--")')
    [[ -z "$bad" ]] || fail "owners or modes:"$'\n'"$bad"
    dpkg-deb -x "$deb" "$work/unpacked"
    sections=$(readelf -SW "$work/unpacked/usr/bin/kovrel" | grep -Eo ' \.(comment|note|debug_[a-z_]+|symtab) ' || true)
    [[ -z "$sections" ]] || fail "the packaged program is not stripped as Debian strips:"$'\n'"$sections"
    echo "package: $(basename "$deb"), Depends: $depends, Recommends: $recommends"

    echo "== lintian"
    command -v lintian >/dev/null || fail "lintian is not installed (./dev.sh installs it)"
    status=0
    report=$(lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1) || status=$?
    [[ -z "$report" ]] || echo "$report"
    ((status == 0)) || fail "lintian reports an error or a warning (exit status $status)"
    # What is left (information, pedantic) is explained in the README.
    # The Packaging section, to the next heading of its level or above.
    packaging=$(sed -n '/^### Packaging$/,/^##\{1,2\} /p' "$source_dir/README.md")
    [[ -n "$packaging" ]] || fail "README.md has no Packaging section"
    for tag in $(grep -Eo '^[IPX]: kovrel[^:]*: [a-z0-9-]+' <<<"$report" | awk '{print $NF}' | sort -u); do
        grep -q -- "\`$tag\`" <<<"$packaging" || fail "lintian's $tag is not explained under Packaging in README.md"
    done
else
    echo "SKIP: dpkg-deb or dpkg-shlibdeps is not installed (dpkg-dev)"
fi
echo "all checks passed"
