#!/bin/sh
# make demo-harbour: the point-of-sale screen of examples/pos.prg built by Harbour (GTTRM)
# with the binding, COM2 on a pseudo-terminal whose other side keeps the frames. On a
# terminal (80 x 25 or larger) it is yours to use with the keyboard and the mouse; elsewhere,
# or with XBN_DEMO=scripted, tmux runs it with the scripted session of pos-tmux.sh and the
# final screen is printed. Then the totals the customer display showed.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/harbour/demo"

mkdir -p "$out"
cd "$out"
status=0
sh "$root/bindings/harbour/build.sh" "make demo-harbour" >binding.log 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat binding.log >&2
  exit "$status"
fi
hbmk2=$(cat "$root/build/harbour/hbmk2.path")
"$hbmk2" -q0 -gttrm -opos "$root/examples/pos.prg" "$root/bindings/harbour/clipper_screens.prg" \
  "$root/build/harbour/xbnative.hbc"
cc -O2 -o pty_capture "$root/tests/harbour/pty_capture.c"

# What the customer display showed: the totals of the frames, in order.
shown() {
  sed 's/\(..\)/\1\n/g' frames.hex | awk -f "$root/examples/display_summary.awk"
}

if [ -t 0 ] && [ -t 1 ] && [ "${XBN_DEMO:-}" != scripted ]; then
  size=$(stty size 2>/dev/null || echo "0 0")
  if [ "${size% *}" -ge 25 ] && [ "${size#* }" -ge 80 ]; then
    ./pty_capture frames.hex sh -c 'XBN_COM2=$XBN_PTY exec ./pos'
    shown
    exit 0
  fi
  echo "(the terminal is smaller than 80 x 25: showing the scripted demo instead)"
fi

command -v tmux >/dev/null 2>&1 || { echo "demo-harbour: the scripted demo needs tmux" >&2; exit 1; }
echo "=== pos.prg built by Harbour, in tmux, with the keys and clicks of pos-tmux.sh"
./pty_capture frames.hex sh "$root/bindings/harbour/pos-tmux.sh" "$out/pos" "$out/run"
cat run/screen
shown
