#!/bin/sh
# Runs every fuzz target for a bounded time from its committed seed corpus, all at once.
# New inputs go to fuzz-out/, so the committed corpus stays as it is.
set -e
dir=$1
seconds=${2:-20}
pids=""
names=""
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work="fuzz-out/${name#fuzz_}"
  mkdir -p "$work" "fuzz-out/crashes"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="fuzz-out/crashes/$name-" "$work" "$seeds" >"fuzz-out/$name.log" 2>&1 &
  pids="$pids $!"
  names="$names $name"
done
[ -n "$pids" ] || { echo "fuzz: no targets in $dir"; exit 1; }
failed=""
set -- $names
for pid in $pids; do
  wait "$pid" || failed="$failed $1"
  shift
done
count=$(echo $names | wc -w)
if [ -n "$failed" ]; then
  for name in $failed; do
    echo "fuzz     FAILED: $name; the last lines of fuzz-out/$name.log:"
    tail -n 40 "fuzz-out/$name.log"
  done
  exit 1
fi
printf 'fuzz     ok  %4s targets for %ss each, side by side\n' "$count" "$seconds"
