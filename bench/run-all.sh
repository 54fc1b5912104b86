#!/usr/bin/env bash
# Runs every benchmark of a build folder and prints one table.
set -euo pipefail
build=${1:-build}
echo "Kovrel benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores"
echo
echo "| figure | kovrel | reference | reference figure | ratio |"
echo "|---|---|---|---|---|"
for bench in bench_startup bench_store bench_checks bench_probe bench_clear; do
    "$build/bench/$bench" | sed -e '/| kovrel | reference |/s/^| \(.*\) | kovrel | reference | | ratio |$/| **\1** | | | | |/'
done
