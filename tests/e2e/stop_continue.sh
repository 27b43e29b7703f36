#!/usr/bin/env bash
# Stopped and continued from outside, as a job-control shell does it: the
# installer runs in an interactive shell; kill -TSTP gives the terminal back
# before it stops (main screen, no mouse reporting, the shell's prompt works),
# and the shell's fg (SIGCONT) takes it again with the whole screen drawn anew.
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/c"
start_interactive_shell screen
type_line "cd $dist && stty -g > $work/stty.before"
type_line "KIRNEX_DRIVE_C=$work/c ./kirnex"
wait_for "Welcome to the Kirnex, the KAVRO installer!"
pid=$(installer_pid)
before=$(screen)
[ "$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag}')" = "1 1" ] ||
    fail "the installer does not have the alternate screen and the mouse"

kill -TSTP "$pid"
given_back() {
    state=$(process_state "$pid")
    flags=$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag}')
    [ "$state" = T ] && [ "$flags" = "0 0" ]
}
poll 10 given_back || true
[ "$state" = T ] || fail "SIGTSTP did not stop the installer (state $state)"
[ "$flags" = "0 0" ] || fail "stopped, but the terminal was not given back (alternate mouse): $flags"
wait_for "Stopped"
type_line "echo typed while stopped"
wait_for "typed while stopped"

type_line "fg"
screen_is_before() { [ "$(screen)" = "$before" ]; }
poll 10 screen_is_before || fail "after fg the screen is not the one before the stop"
[ "$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag}')" = "1 1" ] ||
    fail "after fg the alternate screen or the mouse is missing"

# Keys work again: Esc leaves with code 2.
keys Escape
poll 10 eval '[ "$(foreground)" = "$shell_pid" ]' || fail "the shell did not get the terminal back"
type_line "echo \$? > $work/code; stty -g > $work/stty.after"
expect_exit 2
expect_terminal_restored
echo "ok"
