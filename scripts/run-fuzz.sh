#!/bin/sh
# Runs every fuzz target for a bounded time from its committed seed corpus.
# New inputs go to fuzz-out/, so the committed corpus stays as it is.
set -e
dir=$1
seconds=${2:-20}
found=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work="fuzz-out/${name#fuzz_}"
  mkdir -p "$work" "fuzz-out/crashes"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="fuzz-out/crashes/$name-" "$work" "$seeds" >"fuzz-out/$name.log" 2>&1 || {
    echo "fuzz: $name failed; the last lines of fuzz-out/$name.log:"
    tail -n 40 "fuzz-out/$name.log"
    exit 1
  }
done
[ "$found" = 1 ] || { echo "fuzz: no targets in $dir"; exit 1; }
echo "fuzz: all targets ran clean"
