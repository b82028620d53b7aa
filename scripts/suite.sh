#!/bin/sh
# One suite of make test: configures and builds a preset, runs its tests and prints one line,
# "NAME: N passed, N failed", with ", N skipped (TEST: why; ...)" when tests were skipped, from
# ctest's JUnit report (DIR/make-test.xml; scripts/junit.sh). The build's and the tests' output
# go to DIR/make-test.log; only a failure shows them. With "build" last it only builds,
# silently unless the build fails (its output in DIR/make-build.log, so that a suite's log
# stays). The outcome is kept for make test's summary (scripts/summary.sh).
#   suite.sh NAME PRESET DIR JOBS [build]
name=$1
preset=$2
dir=$3
jobs=${4:-2}
here=$(dirname "$0")
mkdir -p "$dir"
log="$dir/make-test.log"
[ "${5:-}" = build ] && log="$dir/make-build.log"
start=$(date +%s)
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
  echo "$name: FAILED to build; the last lines of $log:"
  tail -n 40 "$log"
  sh "$here/summary.sh" record "$name" failed "did not build"
  exit 1
fi
[ "${5:-}" = build ] && exit 0
built=$(date +%s)
junit="$dir/make-test.xml"
rm -f "$junit"
# Standard input /dev/null for every test, wherever make test is started (a terminal's would
# wait for keys); the preset's time limit fails a hang by the test's name.
ctest --preset "$preset" -j "$jobs" --output-junit "$(cd "$dir" && pwd)/make-test.xml" </dev/null >>"$log" 2>&1
rc=$?
now=$(date +%s)

line=$(sh "$here/junit.sh" "$name" "$junit")
failed=$(echo "$line" | sed -n 's/^[^:]*: [0-9]* passed, \([0-9]*\) failed.*/\1/p')
skipped=$(echo "$line" | sed -n 's/^[^:]*: [0-9]* passed, [0-9]* failed, \([0-9]*\) skipped.*/\1/p')

if [ "$rc" -ne 0 ] || [ ! -s "$junit" ]; then
  [ -s "$junit" ] || line="$name: FAILED: ctest wrote no report ($junit)"
  echo "$line"
  # The failed tests with their output (the presets show it on failure), then the list.
  sed -n '/^Test project/,$p' "$log" | grep -v -E ' Passed +[0-9.]+ sec$|^ +Start +[0-9]+: '
  sh "$here/summary.sh" record "$name" failed "${failed:-?} tests failed"
  exit 1
fi
echo "$line"
note=""
[ "${skipped:-0}" -gt 0 ] && note="$skipped tests skipped"
sh "$here/summary.sh" record "$name" passed "$note"
printf '%s built in %ss, tested in %ss\n' "$name" "$((built - start))" "$((now - built))" >>"$log"
