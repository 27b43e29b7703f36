#!/usr/bin/env bash
# The terminal is resized while the Welcome dialog is open: the screen is drawn
# again at the new size, the dialog centred; keys still work afterwards.
source "$(dirname "$0")/lib.sh"
start_demo
wait_for "Welcome to KAVRO"
tm resize-window -t "$session" -x 100 -y 30
for _ in $(seq 1 100); do
    line=$(screen | grep -n "Welcome to KAVRO" | head -1)
    [ "${line%%:*}" = 9 ] && break
    sleep 0.05
done
row=$(screen | grep -n "Welcome to KAVRO" | head -1 | cut -d: -f1)
[ "$row" = 9 ] || fail "after the resize the title is on row $row, expected 9 (centred in 30 rows)"
[ "$(screen | head -1 | wc -m)" -ge 100 ] || fail "the top row was not redrawn to 100 columns"
tm resize-window -t "$session" -x 40 -y 12
sleep 0.3
keys Escape
expect_exit 2
expect_terminal_restored
echo "ok"
