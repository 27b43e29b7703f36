#!/usr/bin/env bash
# C:/AUTOEXEC.BAT is a pipe that nobody writes. The Update autoexec.bat dialog
# opens all the same, says the file cannot be read, refuses to save, and Esc
# leaves with the terminal given back; the pipe stays a pipe, no backup appears.
source "$(dirname "$0")/lib.sh"
start_demo
wait_for "Welcome to KAVRO"
# The dialog reads the file only when it opens, at the end.
rm -f "$demo/drive_c/AUTOEXEC.BAT"
mkfifo "$demo/drive_c/AUTOEXEC.BAT"
keys Enter
wait_for "Enter the KAVRO installation path:"
keys Enter
wait_for "Enter KAVRO packages directory:"
keys -l "A:"
keys Enter
wait_for " Error "
wait_for_words "Could not read C:/autoexec.bat: not a regular file OK"
wait_for "Update autoexec.bat"
keys Enter
keys M-s
wait_for_words "Could not read C:/autoexec.bat; nothing was saved. OK"
keys Enter
wait_for "Proposed autoexec.bat file:"
keys Escape
expect_exit 2
expect_terminal_restored
[ -p "$demo/drive_c/AUTOEXEC.BAT" ] || fail "C:/AUTOEXEC.BAT is no longer a pipe"
[ ! -e "$demo/drive_c/autoexec.zqb" ] || fail "a backup was written"
echo "ok"
