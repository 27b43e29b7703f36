#!/usr/bin/env bash
# A wrong packages folder is not the end: on a demo machine whose numeric tails
# an earlier run disabled, A:/EMPTY (no archives) gives unzip's error box, then
# the packages page again holding A:/EMPTY; A:/ there extracts the archives,
# Enable Numeric Tails comes as it would have, and the startup-file dialog ends
# the run with code 0.
source "$(dirname "$0")/lib.sh"
DOS_VERSION=7

disable_numeric_tails_in_a_first_run

start_demo
enter_packages_folder "A:/EMPTY"
wait_for_words "Package extraction failed: unzip ended with code 9."
keys Enter
wait_for "Enter KAVRO packages directory:"
wait_for "A:/EMPTY"
[ ! -e "$demo/drive_c/KAVRO/kavro.env" ] || fail "something was extracted from A:/EMPTY"
# The whole text is selected when the page opens: typing replaces it.
keys -l "A:/"
wait_for "A:/ "
screen | grep -qF "A:/EMPTY" && fail "the retried text did not replace A:/EMPTY"
keys Enter
wait_for "Do you want to re-enable numeric tails now?"
keys Enter
save_autoexec_changes
expect_terminal_restored
expect_demo_packages_extracted
echo "ok"
