#!/bin/sh
# One suite of make test: configures and builds a preset, runs its tests and prints one line.
# The build's and the tests' output go to DIR/make-test.log; only a failure shows them.
#   suite.sh NAME PRESET DIR JOBS
name=$1
preset=$2
dir=$3
jobs=${4:-2}
mkdir -p "$dir"
log="$dir/make-test.log"
start=$(date +%s)
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
  printf '%-8s FAILED to build; the last lines of %s:\n' "$name" "$log"
  tail -n 40 "$log"
  exit 1
fi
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
printf '%-8s ok  %4s tests in %4ss (built in %ss)\n' "$name" "${count:-?}" "$((now - built))" \
  "$((built - start))"
