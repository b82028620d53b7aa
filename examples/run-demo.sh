#!/bin/sh
# The demo. On a terminal: the point-of-sale screen, to use with the keyboard and the mouse.
# Without one: each routine's demo script, then the point-of-sale screen driven by a scripted
# session (pos-session.prg), with its final screen. Then the totals the customer display showed.
# XBN_DEMO=scripted gives the second form on a terminal too.
xbn=${1:-build/xbn}
dir=$(dirname "$0")
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

# What the customer display showed: the totals of the frames written to its UART, in order.
shown() {
  awk '$1 == "out" { print $3 }' "$trace" | awk -f "$dir/display_summary.awk"
}

if [ -t 0 ] && [ -t 1 ] && [ "${XBN_DEMO:-}" != scripted ]; then
  size=$(stty size 2>/dev/null || echo "0 0")
  rows=${size% *}
  cols=${size#* }
  if [ "$rows" -ge 25 ] && [ "$cols" -ge 80 ]; then
    # The last screen stays on the terminal once it is given back.
    "$xbn" --tty --trace="$trace" "$dir/pos.prg" || exit 1
    shown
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
shown
