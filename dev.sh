#!/usr/bin/env bash
# Sets up a Debian 12 machine for Kovrel, builds it, and starts it or runs its tests.
#   ./dev.sh run     install what is missing, build, start the program
#   ./dev.sh test    install what is missing, build, run every test through CTest
#   ./dev.sh bench   install what is missing, build, run the benchmarks
#   ./dev.sh package install what is missing, build, make the Debian package in build/
#   ./dev.sh test-sanitized  the same tests built with AddressSanitizer and UBSan
#   ./dev.sh test-threads    the standard-library core's tests built with ThreadSanitizer
#   ./dev.sh test-windows  cross-build the core for Windows and run its tests under Wine
#   ./dev.sh check   the format check (clang-format) and the static check (clang-tidy) of the core
#   ./dev.sh package-windows  cross-build kovrel.exe, its zip and its installer in build-windows/
#   ./dev.sh bench-windows    cross-build, time kovrel.exe's start-up under Wine
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libgl-dev libgtest-dev fonts-liberation
          xvfb xauth x11-utils desktop-file-utils appstream dpkg-dev lintian groff-base)

windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix libgtest-dev wine wine64 xvfb xauth nsis locales)

# The sanitizer builds use Clang: it compiles them in about half the time GCC takes.
sanitizer_packages=(clang libclang-rt-14-dev)

threads_packages=(cmake ninja-build g++ libgtest-dev "${sanitizer_packages[@]}")

check_packages=(cmake ninja-build g++ libgtest-dev clang-format clang-tidy)

install_missing() {
    local wanted=("$@") missing=() package
    ((${#wanted[@]})) || wanted=("${packages[@]}")
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

build() {
    local preset=$1
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
}

case "${1:-}" in
run)
    install_missing
    build default
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
        echo "No display found: run it as  xvfb-run -s '-screen 0 1024x768x24' ./dev.sh run" >&2
        exit 1
    fi
    exec build/src/app/kovrel
    ;;
test)
    install_missing
    build default
    ctest --preset default
    ;;
test-sanitized)
    install_missing "${packages[@]}" "${sanitizer_packages[@]}"
    build asan
    ctest --preset asan
    ;;
test-threads)
    install_missing "${threads_packages[@]}"
    build threads
    ctest --preset threads
    ;;
check)
    install_missing "${check_packages[@]}"
    # The format of every C++ file, then clang-tidy (.clang-tidy) over the
    # core's sources, read through the compile commands of the core's build.
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    # Configured each time, so that the compile commands name today's files.
    cmake --preset threads >/dev/null
    core='src/(text|files|settings|launch|maintenance|client|probe|command|window)/[^/]*\.cpp$'
    run-clang-tidy -quiet -p build-threads -j "$(nproc)" "$core" >build-threads/clang-tidy.log 2>&1 \
        || { grep -v '^[0-9]* warnings generated' build-threads/clang-tidy.log; exit 1; }
    echo "clang-format and clang-tidy: no findings"
    ;;
setup)
    # Every package that any of the commands above needs, in one go.
    install_missing "${packages[@]}" "${windows_packages[@]}" "${check_packages[@]}" "${sanitizer_packages[@]}"
    ;;
test-windows)
    install_missing "${windows_packages[@]}"
    build windows
    # A Wine prefix of its own, made before the tests so that its first start
    # does not count against them, and a virtual display for the windows.
    # The installer's test copies a still untouched one (made before any test
    # ran, while no Wine program runs in it), so it never copies a prefix that
    # another test's Wine is writing.
    prefix=$(mktemp -d /tmp/kovrel-wine.XXXXXX)
    export WINEPREFIX=$prefix/tests KOVREL_WINE_TEMPLATE=$prefix/template WINEDEBUG=-all
    unset WAYLAND_DISPLAY
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
    status=0
    # Wine's server and its system processes (services, explorer, ...) stay up
    # for the whole run, held by a command prompt waiting on a FIFO this shell
    # holds open, with no output of a test's: started by a test instead, they
    # would keep that test's output open for as long as they live. The tests
    # start once the prompt runs (it makes the file "ready"), so that no test
    # starts them first.
    # Its windows are unmanaged: Xvfb has no window manager, for which Wine
    # would wait up to two seconds at every window it shows.
    xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
        wineboot --init >/dev/null 2>&1 || true
        wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
        cp -a "$WINEPREFIX" "$KOVREL_WINE_TEMPLATE"
        mkfifo "$WINEPREFIX.hold"
        ready="Z:${WINEPREFIX//\//\\}.ready"
        wine cmd /q /k "type nul > $ready" <"$WINEPREFIX.hold" >/dev/null 2>&1 &
        exec 3>"$WINEPREFIX.hold"
        for _ in $(seq 600); do [[ -e "$WINEPREFIX.ready" ]] && break; sleep 0.1; done
        [[ -e "$WINEPREFIX.ready" ]] || { echo "Wine did not start in 60 s" >&2; exit 1; }
        ctest --preset windows' || status=$?
    # CTest runs each GoogleTest program under Wine as one test: its own counts.
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /^\[  PASSED  \] [0-9]+ test/ { passed[name] = $4 }
         /^\[  SKIPPED \] [0-9]+ test/ { skipped[name] = $4 }
         /^\[  FAILED  \] [0-9]+ test/ { failed[name] = $4 }
         /^\[==========\] [0-9]+ tests? from/ && / ran/ { seen[name] = 1 }
         END { for (n in seen) printf "%-20s passed %d, skipped %d, failed %d\n", n, passed[n], skipped[n], failed[n] }' \
        build-windows/Testing/Temporary/LastTest.log | sort
    exit "$status"
    ;;
package)
    install_missing
    build default
    (cd build && cpack -G DEB)
    ;;
bench)
    install_missing
    build bench
    exec bench/run-all.sh build-bench
    ;;
package-windows)
    install_missing "${windows_packages[@]}"
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target package_windows
    ls -l build-windows/kovrel-*-win64.zip build-windows/kovrel-*-setup.exe
    ;;
bench-windows)
    install_missing "${windows_packages[@]}"
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target package_windows minimal_window controls_window
    exec xvfb-run -a -s '-screen 0 1024x768x24' bench/windows/run.sh build-windows
    ;;
*)
    echo "usage: ./dev.sh run | test | test-sanitized | test-threads | test-windows | check | setup | bench | package | package-windows | bench-windows" >&2
    exit 2
    ;;
esac
