#!/bin/sh
# The demo: runs each demo script in examples/ through the shell, in order.
xbn=${1:-build/xbn}
dir=$(dirname "$0")
for script in "$dir"/demo*.prg; do
  echo "=== $(basename "$script")"
  args=$(sed -n '1s|^// args: ||p' "$script")
  # shellcheck disable=SC2086
  "$xbn" $args "$script" || exit 1
  echo
done
