#!/usr/bin/env bash
# Sets up a Debian 12 machine for Kovrel, builds it, and starts it or runs its tests.
#   ./dev.sh run     install what is missing, build, start the program
#   ./dev.sh test    install what is missing, build, run every test through CTest
#   ./dev.sh bench   install what is missing, build, run the benchmarks
#   ./dev.sh package install what is missing, build, make the Debian package in build/
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev fonts-liberation
          xvfb xauth x11-utils desktop-file-utils appstream dpkg-dev)

install_missing() {
    local missing=() package
    for package in "${packages[@]}"; do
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
    install_missing
    build asan
    ctest --preset asan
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
*)
    echo "usage: ./dev.sh run | test | bench | package" >&2
    exit 2
    ;;
esac
