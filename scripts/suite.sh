#!/bin/sh
# One suite of make test: configures and builds a preset, runs its tests and prints one line.
# The build's and the tests' output go to DIR/make-test.log; only a failure shows them. With
# "build" last it only builds, silently unless the build fails (its output in
# DIR/make-build.log, so that a suite's log stays).
#   suite.sh NAME PRESET DIR JOBS [build]
name=$1
preset=$2
dir=$3
jobs=${4:-2}
mkdir -p "$dir"
log="$dir/make-test.log"
[ "${5:-}" = build ] && log="$dir/make-build.log"
start=$(date +%s)
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
  printf '%-8s FAILED to build; the last lines of %s:\n' "$name" "$log"
  tail -n 40 "$log"
  exit 1
fi
[ "${5:-}" = build ] && exit 0
built=$(date +%s)
ctest --preset "$preset" -j "$jobs" >>"$log" 2>&1
rc=$?
now=$(date +%s)
count=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -n 1)
if [ "$rc" -ne 0 ]; then
  printf '%-8s FAILED: %s\n' "$name" "$(grep 'tests failed out of' "$log" | tail -n 1)"
  # The failed tests with their output (the presets show it on failure), then the list.
  sed -n '/^Test project/,$p' "$log" | grep -v -E ' Passed +[0-9.]+ sec$|^ +Start +[0-9]+: '
  exit 1
fi
# The count in the plain form that test harnesses read: "NAME: N passed, 0 failed".
printf '%s: %s passed, 0 failed\n' "$name" "${count:-0}"
printf '%-8s built in %ss, tested in %ss\n' "$name" "$((built - start))" "$((now - built))" >>"$log"
