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
rm -f fuzz-out/*.failed
export seconds
# A target that fails leaves NAME.failed beside its log; the others go on.
echo "$targets" | xargs -P "$jobs" -I{} sh -c '
  target={}
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work="fuzz-out/${name#fuzz_}"
  mkdir -p "$work"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="fuzz-out/crashes/$name-" "$work" "$seeds" </dev/null >"fuzz-out/$name.log" 2>&1 ||
    touch "fuzz-out/$name.failed"
  exit 0'
count=$(echo "$targets" | wc -l)
failed=$(for f in fuzz-out/*.failed; do [ -f "$f" ] && echo "$f"; done | wc -l)
# The suite's line in the form of the others: "fuzz: N passed, N failed".
echo "fuzz: $((count - failed)) passed, $failed failed ($seconds s each, $jobs at a time)"
if [ "$failed" -gt 0 ]; then
  for f in fuzz-out/*.failed; do
    log="${f%.failed}.log"
    echo "fuzz: $(basename "${f%.failed}") FAILED; the last lines of $log:"
    tail -n 40 "$log"
  done
  sh "$(dirname "$0")/summary.sh" record fuzz failed "$failed targets failed"
  exit 1
fi
sh "$(dirname "$0")/summary.sh" record fuzz passed
