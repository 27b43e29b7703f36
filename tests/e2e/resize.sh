#!/usr/bin/env bash
# The terminal is resized while the Welcome dialog is open: the screen is drawn
# again at the new size, the dialog centred; on a screen smaller than the
# dialog (40 x 12) it is drawn from the top left corner, cut at the edges;
# back at 80 x 25 it is centred again; keys still work afterwards.
source "$(dirname "$0")/lib.sh"
start_demo
wait_for "Welcome to KAVRO"

# The screen's row (1-based) of the title, and the characters of its top row
# (always drawn in full: the desktop pattern, or the dialog's frame).
title_row() { screen | grep -n "Welcome to KAVRO" | head -1 | cut -d: -f1; }
top_width() { screen | head -1 | tr -d '\n' | LC_ALL=C.UTF-8 wc -m; }
# The whole capture: COLUMNS x ROWS with the title on row TITLE.
shows() { [ "$(title_row)" = "$3" ] && [ "$(top_width)" = "$1" ] && [ "$(screen | wc -l)" = "$2" ]; }

tm resize-window -t "$session" -x 100 -y 30
wait_until "at 100 x 30 the title is not on row 9 (centred)" shows 100 30 9

tm resize-window -t "$session" -x 40 -y 12
wait_until "at 40 x 12 the dialog is not drawn from the top left corner" shows 40 12 1
small=$(screen)
[[ "$(sed -n 1p <<< "$small")" == "╔═[■]"* ]] || fail "at 40 x 12 the frame does not start the top row"
sed -n 2p <<< "$small" | grep -q "Welcome to the Kirnex" || fail "at 40 x 12 the greeting is not on row 2"
sed -n 12p <<< "$small" | grep -q "Next" || fail "at 40 x 12 the Next button is not on the last row"
if grep -q "░" <<< "$small"; then fail "at 40 x 12 the old desktop shows through"; fi

tm resize-window -t "$session" -x 80 -y 25
wait_until "back at 80 x 25 the title is not on row 6 (centred)" shows 80 25 6

keys Escape
expect_exit 2
expect_terminal_restored
echo "ok"
