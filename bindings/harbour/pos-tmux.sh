#!/bin/sh
# The point-of-sale program built by Harbour (GTTRM) in a tmux terminal of 80 x 25, driven by
# the keys and clicks a person would give: the bread, two boxes of eggs, a click on the
# coffee, the help pop-up, one box of eggs taken back, F2 to end the sale; then 3 and Enter
# for three boxes of eggs, and Ctrl-C and Y to drop that sale and close. COM2 is the device
# in XBN_PTY when it is set (pty_capture runs this script), simulated otherwise.
# Usage: pos-tmux.sh POS-PROGRAM WORKDIR. Leaves in WORKDIR: screen (the final screen),
# help (the screen with the help pop-up), ended (the screen after F2), behind.before and
# behind.after (the rows under the pop-up before it opened and after it closed), exit (the
# program's exit status), terminal (the terminal's state after the program, as "stty-same
# mouse alternate-screen"); exits 1 when the program did not come up or did not end.
set -u
pos=$1
dir=$2
sock="xbn-harbour-pos-$$"
mkdir -p "$dir"
rm -f "$dir/exit" "$dir/screen" "$dir/help" "$dir/ended" "$dir/terminal" "$dir/behind.before" \
  "$dir/behind.after"
# tmux leaves its socket behind.
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"' EXIT

t() { tmux -L "$sock" "$@"; }
# Waits up to 10 s for the screen to show a text.
wait_for() {
  i=0
  while [ $i -lt 200 ]; do
    t capture-pane -p 2>/dev/null | grep -q -- "$1" && return 0
    sleep 0.05
    i=$((i + 1))
  done
  echo "pos-tmux: the screen never showed '$1'; it shows:" >&2
  t capture-pane -p >&2
  return 1
}
# Waits up to 10 s for a text to leave the screen.
wait_gone() {
  i=0
  while [ $i -lt 200 ]; do
    t capture-pane -p 2>/dev/null | grep -q -- "$1" || return 0
    sleep 0.05
    i=$((i + 1))
  done
  echo "pos-tmux: the screen still shows '$1'" >&2
  return 1
}
# The rows the help pop-up covers (3 to 14).
behind() { t capture-pane -p | sed -n 4,15p; }
keys() {
  t send-keys "$@"
  sleep 0.2
}
# A left click on a cell (row, column from 0) as the terminal reports it to GTTRM, which asks
# for button events (mode 1002) in the X10 encoding: the press, and once the screen shows the
# text given, the release (so the program sees the button down however slowly it runs).
click() {
  b=$(printf "\\$(printf %o $(($2 + 33)))\\$(printf %o $(($1 + 33)))")
  t send-keys -l "$(printf '\033[M ')$b"
  wait_for "$3" || return 1
  t send-keys -l "$(printf '\033[M#')$b"
  sleep 0.2
}

com2=""
[ -n "${XBN_PTY:-}" ] && com2="XBN_COM2='$XBN_PTY'"
t new-session -d -x 80 -y 25 \
  "stty -g > '$dir/stty.before'; $com2 TERM=xterm '$pos'; echo \$? > '$dir/exit.tmp'; stty -g > '$dir/stty.after'; mv '$dir/exit.tmp' '$dir/exit'; sleep 60" ||
  exit 1
wait_for "Esc close" || exit 1
keys Enter
keys Down Down Down
keys Enter
keys Enter
click 9 12 "by a click" || exit 1
behind >"$dir/behind.before"
keys F1
wait_for "closes this help" || exit 1
t capture-pane -p >"$dir/help"
keys Space
wait_gone "closes this help" || exit 1
behind >"$dir/behind.after"
keys Up Up
keys DC
keys F2
wait_for "Sale ended: 3 pieces, 3 430 Ft" || exit 1
t capture-pane -p >"$dir/ended"
keys 3
keys Enter
wait_for "Added 3 x Eggs x10" || exit 1
keys C-c
wait_for "Y/N" || exit 1
keys y
i=0
while [ ! -f "$dir/exit" ] && [ $i -lt 200 ]; do
  sleep 0.05
  i=$((i + 1))
done
[ -f "$dir/exit" ] || { echo "pos-tmux: the program did not end" >&2; exit 1; }
# GTTRM leaves the screen one line up when it ends: the first line is the last of the history.
t capture-pane -p -S -1 -E 23 >"$dir/screen"
same=no
cmp -s "$dir/stty.before" "$dir/stty.after" && same=yes
echo "stty-same=$same $(t display-message -p 'mouse=#{mouse_any_flag} alternate=#{alternate_on}')" >"$dir/terminal"
