#!/usr/bin/env bash
# Stopped and continued inside a script, as a job-control shell does it: the
# installer runs under `bash -c` in an interactive shell (TERM=xterm-256color),
# the whole job is stopped with kill -TSTP -- -PGID, and fg brings the
# installer back with its screen drawn anew and keys working. The script and
# the installer reach their stops in either order, so this is done a few times.
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/c"
start_interactive_shell xterm-256color
type_line "cd $dist && stty -g > $work/stty.before"
for round in 1 2 3 4 5; do
    rm -f "$work/code"
    type_line "clear; KIRNEX_DRIVE_C=$work/c bash -c './kirnex; echo \$? > $work/code'"
    wait_for "Welcome to the Kirnex, the KAVRO installer!"
    pid=$(installer_pid)
    pgid=$(ps -o pgid= -p "$pid" | tr -d ' ')
    [ "$pgid" != "$pid" ] || fail "round $round: the installer leads its group; it should run under the script"
    before=$(screen)

    # Given back: no mouse reporting, the cursor shown, the shell in front and
    # its "Stopped" line in sight (on the main screen, or on ours when the
    # shell wrote it before the installer had left it).
    kill -TSTP -- "-$pgid"
    given_back() {
        state=$(process_state "$pid")
        flags=$(tm display -p -t "$session" '#{mouse_any_flag} #{cursor_flag}')
        [ "$state" = T ] && [ "$flags" = "0 1" ] && [ "$(foreground)" = "$shell_pid" ] &&
            screen | grep -q Stopped
    }
    poll 10 given_back || true
    [ "$state" = T ] || fail "round $round: the installer did not stop (state $state)"
    [ "$flags" = "0 1" ] || fail "round $round: stopped, but the terminal was not given back (mouse cursor): $flags"
    [ "$(foreground)" = "$shell_pid" ] || fail "round $round: the shell did not take the terminal"
    screen | grep -q Stopped || fail "round $round: the shell's Stopped line is not in sight"

    type_line "fg"
    screen_is_before() { [ "$(screen)" = "$before" ]; }
    poll 10 screen_is_before ||
        fail "round $round: after fg the screen is not the one before the stop (installer state $(process_state "$pid"))"
    [ "$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')" = "1 1 0" ] ||
        fail "round $round: after fg the alternate screen or the mouse is missing, or the cursor shows"

    keys Escape
    expect_exit 2
done
poll 10 eval '[ "$(foreground)" = "$shell_pid" ]' || fail "the shell did not get the terminal back"
type_line "stty -g > $work/stty.after"
expect_terminal_restored
echo "ok"
