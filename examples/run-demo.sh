#!/bin/sh
# The demo. On a terminal: the point-of-sale screen, to use with the keyboard and the mouse.
# Without one: each routine's demo script, then the point-of-sale screen driven by a scripted
# session (pos-session.prg), with its final screen and the frames the customer display got.
# XBN_DEMO=scripted gives the second form on a terminal too.
xbn=${1:-build/xbn}
dir=$(dirname "$0")
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

# The bytes written to the display's UART, four to a frame, and the digits the display shows
# for each: two to a byte, the nibble F a blank position (the fourth byte is the check byte).
frames() {
  awk '$1 == "out" {
    b = b " " $3
    if (n % 4 < 3) { d = substr($3, 1, 1); e = substr($3, 2, 1)
      shown = shown (d == "F" ? " " : d) (e == "F" ? " " : e) }
    if (++n % 4 == 0) { print "  frame" b "   the display shows [" shown "]"; b = ""; shown = "" }
  }' "$trace"
}

if [ -t 0 ] && [ -t 1 ] && [ "${XBN_DEMO:-}" != scripted ]; then
  size=$(stty size 2>/dev/null || echo "0 0")
  rows=${size% *}
  cols=${size#* }
  if [ "$rows" -ge 25 ] && [ "$cols" -ge 80 ]; then
    # --show: the last screen stays on the terminal once it is given back.
    "$xbn" --tty --show --trace="$trace" "$dir/pos.prg" || exit 1
    echo "The customer display on COM2 (simulated) received:"
    frames
    exit 0
  fi
  echo "(the terminal is smaller than 80 x 25: showing the scripted demo instead)"
fi

for script in "$dir"/demo-*.prg; do
  echo "=== $(basename "$script")"
  args=$(sed -n '1s|^// args: ||p' "$script")
  # shellcheck disable=SC2086
  "$xbn" $args "$script" || exit 1
  echo
done

echo "=== pos.prg, the point-of-sale screen, with the scripted session of pos-session.prg"
"$xbn" --show --colour=never --trace="$trace" "$dir/pos-session.prg" "$dir/pos.prg" || exit 1
echo "The customer display on COM2 (simulated) received, one frame after every change:"
frames
