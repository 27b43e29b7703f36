#!/usr/bin/env bash
# The Welcome dialog appears; Exit ends the installer with code 2 and the
# terminal is back to normal.
source "$(dirname "$0")/lib.sh"
start_demo
wait_for "Welcome to KAVRO"
wait_for "Welcome to the Kirnex, the KAVRO installer!"
keys Tab Enter
expect_exit 2
expect_terminal_restored
[ ! -e "$demo/drive_c/KAVRO" ] || fail "Exit on the Welcome dialog created C:/KAVRO"
echo "ok"
