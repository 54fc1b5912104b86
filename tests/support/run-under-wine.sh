#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest (the Windows build's
# emulator). The program writes to a file that is shown as it grows, so no
# process Wine starts beside it can keep CTest's pipe open after it ended.
# A start that failed before the program wrote a byte never ran it (every
# GoogleTest program writes its first line at once): Wine's status is shown
# and the program is started once more, once.
set -u
log=$(mktemp /tmp/kovrel-wine-run.XXXXXX)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
    : >"$log"
    wine "$@" >"$log" 2>&1 </dev/null &
    program=$!
    tail -n +1 -s 0.1 --pid="$program" -f "$log"
    wait "$program"
    status=$?
    if [[ $status -eq 0 || -s "$log" || $attempt -eq 2 ]]; then
        exit "$status"
    fi
    echo "run-under-wine.sh: Wine ended with status $status before $1 wrote anything; starting it once more" >&2
done
