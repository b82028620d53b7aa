#!/bin/sh
# The till's clicks, the table of pos_clicks.table, in tmux, and then the rows of
# pos_terminal.table, which only a terminal's keys give: each row starts the till afresh in a
# tmux terminal of 80 x 25, gives it the keys and clicks of its steps, and checks the basket
# and the total it leaves. A click is written as a terminal writes a quick one, its press and release
# in one write (X10 encoding, the one every runtime here asks for or takes).
#   pos_clicks.sh LABEL COMMAND...   (COMMAND runs the till: `xbn --tty examples/pos.prg`, or
#                                     the till built by Harbour)
# Prints one line per row, "ok" or "FAIL" with what the screen showed; exits 1 if any failed.
set -u
label=$1
shift
cmd=""
for a in "$@"; do cmd="$cmd '$a'"; done
sock=""
trap '[ -n "$sock" ] && tmux -L "$sock" kill-server 2>/dev/null' EXIT
t() { tmux -L "$sock" "$@"; }
screen() { t capture-pane -p 2>/dev/null; }
# True when the list's row ROW (as a click counts it) is in one colour across the list, no
# cell of it drawn apart (as the mouse cursor is).
plain() {
  cells=$(screen | sed -n "$(($1 + 1))p" | sed 's/^ ║//;s/║.*//')
  t capture-pane -p -e | sed -n "$(($1 + 1))p" | grep -q -F -- "$cells"
}
# Waits up to 10 s for a text to show (or, with !, to go).
wait_for() {
  i=0
  while [ $i -lt 200 ]; do
    if [ "${1#!}" != "$1" ]; then
      screen | grep -q -- "${1#!}" || return 0
    else
      screen | grep -q -- "$1" && return 0
    fi
    sleep 0.05
    i=$((i + 1))
  done
  return 1
}
# The basket's lines and the total, spaces squeezed, one line each.
basket() {
  screen | sed -n 5,14p | sed 's/.*║  ║//;s/║ *$//' | tr -s ' ' | sed 's/^ //;s/ $//' | grep -v '^$'
  screen | grep -o 'Total: *[0-9 ]* Ft' | tr -s ' '
}
press() { # press ROW COL: the press and release of a quick click, in one write
  b=$(printf "\\$(printf %o $(($2 + 33)))\\$(printf %o $(($1 + 33)))")
  t send-keys -l "$(printf '\033[M ')$b$(printf '\033[M#')$b"
}
step() {
  case $1 in
    key:*) t send-keys "${1#key:}" ;;
    click:*) r=${1#click:}; press "${r%,*}" "${r#*,}" ;;
    clicks:*) r=${1#clicks:}; press "${r%,*}" "${r#*,}"; sleep 0.08; press "${r%,*}" "${r#*,}" ;;
    resize:*) r=${1#resize:}; t resize-window -x "${r%x*}" -y "${r#*x}" ;;
    wait:*) wait_for "$(echo "${1#wait:}" | tr _ ' ')" || return 1 ;;
    gone:*) wait_for "!$(echo "${1#gone:}" | tr _ ' ')" || return 1 ;;
    plain:*) plain "${1#plain:}" || return 1 ;;
  esac
}

failed=0
while IFS='|' read -r name steps want; do
  name=$(echo $name)
  [ -z "$name" ] && continue
  case $name in "#"*) continue ;; esac
  [ -n "$sock" ] && t kill-server 2>/dev/null
  sock="xbn-clicks-$$-$name"
  t new-session -d -x 80 -y 25 "TERM=xterm $cmd; sleep 60"
  ok=yes
  wait_for "Esc close" || ok=no
  for s in $steps; do
    [ $ok = yes ] || break
    step "$s" || ok=no
  done
  want=$(echo "$want" | sed 's/^ *//;s/ *$//' | tr ';' '\n')
  # The basket as the last step left it; it must not change after (a late click would).
  got=$(basket)
  if [ $ok = yes ] && [ "$got" = "$want" ]; then
    echo "ok $label $name"
  else
    echo "FAIL $label $name: got"
    echo "$got" | sed 's/^/  /'
    echo "  wanted"
    echo "$want" | sed 's/^/  /'
    screen | sed 's/^/  | /'
    failed=1
  fi
done <<EOF
$(cat "$(dirname "$0")/pos_clicks.table" "$(dirname "$0")/pos_terminal.table")
EOF
exit $failed
