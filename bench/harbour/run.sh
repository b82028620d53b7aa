#!/bin/sh
# The Harbour table of make bench: builds the binding (make harbour) and bench.prg with it, and
# runs it. Without a Harbour it says why in one line and succeeds.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/harbour/bench"

status=0
reason=$(sh "$root/bindings/harbour/harbour.sh") || status=$?
if [ "$status" -ne 0 ]; then
  echo "Harbour rows: none, as there is no Harbour to build them with: $reason"
  exit 0
fi
mkdir -p "$out"
if ! sh "$root/bindings/harbour/build.sh" >"$out/binding.log" 2>&1; then
  echo "Harbour rows: none, as building the binding failed (the end of $out/binding.log):"
  tail -n 10 "$out/binding.log"
  exit 1
fi
hbmk2=$(cat "$root/build/harbour/hbmk2.path")
cd "$out" || exit 1
if ! "$hbmk2" -q0 -w3 -es2 -gtnul -obench "$root/bench/harbour/bench.prg" \
  "$root/build/harbour/xbnative.hbc" >bench.build.log 2>&1; then
  echo "Harbour rows: none, as bench.prg did not build:"
  tail -n 10 bench.build.log
  exit 1
fi
echo
echo "Harbour rows (GTNUL; the loop of each half is in the time of both halves):"
./bench
