#!/usr/bin/env bash
# Start-up of kovrel.exe under Wine to the first paint of its main window, with
# 10 servers, beside the minimal Win32 window of minimal_window.cpp; and the
# size of kovrel.exe as it ships, beside that program's. Both programs exit
# right after their first WM_PAINT (KOVREL_EXIT_AFTER_FIRST_PAINT=1) and are
# timed from the start of `wine` to its exit, in turns, the median of several
# runs each. Prints rows of the benchmarks' table.
# Usage: xvfb-run -a bench/windows/run.sh <build folder of the windows preset>
set -euo pipefail
build=$(cd "${1:-build-windows}" && pwd)
runs=${KOVREL_BENCH_RUNS:-11}
shipped=$build/packaging/windows/stage/kovrel.exe
reference=$build/bench/windows/minimal_window.exe
# The same window and controls as kovrel.exe's, without its logic.
controls=$build/bench/windows/controls_window.exe
[[ -n "${DISPLAY:-}" ]] || { echo "Wine needs an X display for the windows: xvfb-run -a $0 $*" >&2; exit 2; }
for program in "$shipped" "$reference" "$controls"; do
    [[ -f "$program" ]] || { echo "$program is missing: build the windows preset first" >&2; exit 2; }
done

work=$(mktemp -d /tmp/kovrel-bench-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
export KOVREL_EXIT_AFTER_FIRST_PAINT=1
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot --init >/dev/null 2>&1 || true
# A program that crashes ends at once, without Wine's crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Xvfb has no window manager, and Wine waits up to 2 s for one to map each
# managed window; unmanaged windows, as Wine draws them itself, show at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
# Wine's server and its system processes stay up for all runs, held by a
# command prompt waiting on its input (a FIFO this script holds open, so it
# ends with the script), as on a desktop where Wine already runs: each run
# counts the program's own start, not Wine's.
mkfifo "$work/hold"
wine cmd <"$work/hold" >/dev/null 2>&1 &
exec 3>"$work/hold"

# Each program in a folder of its own, kovrel.exe with its settings beside it.
mkdir -p "$work/kovrel" "$work/minimal" "$work/controls"
cp "$shipped" "$work/kovrel/kovrel.exe"
cp "$reference" "$work/minimal/minimal_window.exe"
cp "$controls" "$work/controls/controls_window.exe"
{
    printf '[main]\r\nwowpath=C:\\Games\\World of Warcraft\\Wow.exe\r\nFullInfo=1\r\n'
    for i in $(seq 0 9); do
        printf '[Server %d]\r\nAddress=127.0.0.1:%d\r\nPreloader=\r\nAltPath=\r\nComments=Server number %d\r\n' \
            "$i" $((i + 1)) "$i"
    done
} >"$work/kovrel/kovrel.ini"

# Microseconds from the start of `wine <program>` to its exit.
time_run() {
    local start end
    start=$EPOCHREALTIME
    (cd "$(dirname "$1")" && timeout 60 wine "$1") >/dev/null 2>&1 \
        || { echo "$1 failed, or did not exit after its first paint" >&2; exit 1; }
    end=$EPOCHREALTIME
    echo $(( ${end/./} - ${start/./} ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

time_run "$work/minimal/minimal_window.exe" >/dev/null  # the disk cache and Wine's first start, for both
time_run "$work/kovrel/kovrel.exe" >/dev/null
time_run "$work/controls/controls_window.exe" >/dev/null
kovrel_times=() minimal_times=() controls_times=()
for _ in $(seq "$runs"); do
    minimal_times+=("$(time_run "$work/minimal/minimal_window.exe")") || exit 1
    controls_times+=("$(time_run "$work/controls/controls_window.exe")") || exit 1
    kovrel_times+=("$(time_run "$work/kovrel/kovrel.exe")") || exit 1
done
kovrel_median=$(printf '%s\n' "${kovrel_times[@]}" | median)
minimal_median=$(printf '%s\n' "${minimal_times[@]}" | median)
controls_median=$(printf '%s\n' "${controls_times[@]}" | median)
kovrel_size=$(stat -c %s "$shipped")
minimal_size=$(stat -c %s "$reference")

echo "Kovrel for Windows, $(date -u +%Y-%m-%d), $(nproc) cores, $runs runs each"
echo
echo "| figure | kovrel | reference | reference figure | ratio |"
echo "|---|---|---|---|---|"
awk -v wine="$(wine --version)" -v k="$kovrel_median" -v m="$minimal_median" -v c="$controls_median" \
    -v ks="$kovrel_size" -v ms="$minimal_size" 'BEGIN {
    printf "| **kovrel.exe under %s, Xvfb** | | | | |\n", wine
    printf "| start-up to the first paint, 10 servers | %.2f ms | minimal Win32 window | %.2f ms | %.2f |\n",
           k / 1000, m / 1000, k / m
    printf "| start-up to the first paint, 10 servers | %.2f ms | the same 25 controls without Kovrel'"'"'s logic | %.2f ms | %.2f |\n",
           k / 1000, c / 1000, k / c
    printf "| size of kovrel.exe as shipped (stripped, static) | %d KiB | minimal Win32 window | %d KiB | %.2f |\n",
           ks / 1024, ms / 1024, ks / ms
}'
