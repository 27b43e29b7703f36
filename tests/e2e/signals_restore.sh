#!/usr/bin/env bash
# SIGTERM, SIGHUP and signals nobody expects (SIGUSR1, SIGALRM) while a dialog
# is open: the installer ends by that signal (the demo script reports 128 + its
# number) and the terminal is back to normal (settings, main screen, no mouse
# reporting, cursor shown). Only the installer this scenario started is
# signalled: others may run.
source "$(dirname "$0")/lib.sh"
for sig in TERM HUP USR1 ALRM; do
    start_demo
    wait_for "Welcome to KAVRO"
    pid=$(installer_pid)
    kill -s "$sig" "$pid"
    expect_exit $((128 + $(kill -l "$sig")))
    expect_terminal_restored
done
echo "ok"
