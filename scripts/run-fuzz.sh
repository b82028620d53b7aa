#!/bin/sh
# Runs every fuzz target for a bounded time from its committed seed corpus, FUZZ_JOBS (2 by
# default) at a time. New inputs go to fuzz-out/, so the committed corpus stays as it is.
set -e
dir=$1
seconds=${2:-20}
jobs=${FUZZ_JOBS:-2}
targets=$(for t in "$dir"/fuzz_*; do [ -x "$t" ] && echo "$t"; done)
[ -n "$targets" ] || { echo "fuzz: no targets in $dir"; exit 1; }
mkdir -p fuzz-out/crashes
export seconds
echo "$targets" | xargs -P "$jobs" -I{} sh -c '
  target={}
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work="fuzz-out/${name#fuzz_}"
  mkdir -p "$work"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="fuzz-out/crashes/$name-" "$work" "$seeds" >"fuzz-out/$name.log" 2>&1 || {
    echo "fuzz     FAILED: $name; the last lines of fuzz-out/$name.log:"
    tail -n 40 "fuzz-out/$name.log"
    exit 255
  }' || exit 1
count=$(echo "$targets" | wc -l)
printf 'fuzz     ok  %4s targets for %ss each, %s at a time\n' "$count" "$seconds" "$jobs"
