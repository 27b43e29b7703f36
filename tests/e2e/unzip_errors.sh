#!/usr/bin/env bash
# Enter on an empty packages page: unzip finds no archives. What it writes to
# its standard error never lands on the screen; the error box says what went
# wrong with its last line, then the packages page comes again, and Esc there
# ends the installer with code 2. A relative installation path lands inside
# the demo folder, beside the installer's copy.
source "$(dirname "$0")/lib.sh"
start_demo
wait_for "Welcome to KAVRO"
keys Enter
wait_for "Enter the KAVRO installation path:"
keys C-y
keys -l "KAVRO"
keys Enter
wait_for "Enter KAVRO packages directory:"
keys Enter
wait_for " Error "
wait_for_words "Package extraction failed: unzip ended with code 9. No zipfiles found. OK"
screen | grep -qF "cannot find or open" && fail "unzip's messages landed on the screen"
keys Enter
wait_for "Enter KAVRO packages directory:"
keys Escape
expect_exit 2
expect_terminal_restored
[ -d "$demo/kirnex/KAVRO" ] || fail "the relative path did not land beside the installer's copy"
echo "ok"
