#!/usr/bin/env bash
# Stopped and continued from outside, as a job-control shell does it: the
# installer runs in an interactive shell; kill -TSTP gives the terminal back
# before it stops (main screen, no mouse reporting, the shell's prompt works),
# and the shell's fg (SIGCONT) takes it again with the whole screen drawn anew.
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/c"
tm new-session -d -s "$session" -x 80 -y 25 \
    "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=screen LANG=C.UTF-8 PS1='prompt\$ ' bash --norc --noprofile -i"
type_line() {
    tm send-keys -t "$session" -l "$1"
    tm send-keys -t "$session" Enter
}
type_line "cd $dist && stty -g > $work/stty.before"
type_line "KIRNEX_DRIVE_C=$work/c ./kirnex"
wait_for "Welcome to the Kirnex, the KAVRO installer!"
pid=$(installer_pid)
before=$(screen)
[ "$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag}')" = "1 1" ] ||
    fail "the installer does not have the alternate screen and the mouse"

kill -TSTP "$pid"
for _ in $(seq 1 200); do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
    flags=$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag}')
    [ "$state" = T ] && [ "$flags" = "0 0" ] && break
    sleep 0.05
done
[ "$state" = T ] || fail "SIGTSTP did not stop the installer (state $state)"
[ "$flags" = "0 0" ] || fail "stopped, but the terminal was not given back (alternate mouse): $flags"
wait_for "Stopped"
type_line "echo typed while stopped"
wait_for "typed while stopped"

type_line "fg"
for _ in $(seq 1 200); do
    [ "$(screen)" = "$before" ] && break
    sleep 0.05
done
[ "$(screen)" = "$before" ] || fail "after fg the screen is not the one before the stop"
[ "$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag}')" = "1 1" ] ||
    fail "after fg the alternate screen or the mouse is missing"

# Keys work again: Esc leaves with code 2.
keys Escape
for _ in $(seq 1 200); do
    screen | grep -q "prompt\\$ *$" && ! screen | grep -q "Welcome to KAVRO" && break
    sleep 0.05
done
type_line "echo \$? > $work/code; stty -g > $work/stty.after"
expect_exit 2
expect_terminal_restored
echo "ok"
