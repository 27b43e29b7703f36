#!/usr/bin/env bash
# SIGTERM and SIGHUP while a dialog is open: the installer ends and the terminal
# is back to normal (settings, main screen, no mouse reporting, cursor shown).
# Only the installer this scenario started is signalled: others may run.
source "$(dirname "$0")/lib.sh"
for sig in TERM HUP; do
    rm -f "$work/code" "$work/stty.after"
    start_demo
    wait_for "Welcome to KAVRO"
    pid=$(installer_pid)
    kill -s "$sig" "$pid"
    for _ in $(seq 1 100); do [ -s "$work/code" ] && break; sleep 0.05; done
    [ -s "$work/code" ] || fail "SIG$sig did not end the installer"
    expect_terminal_restored
    tm kill-session -t "$session"
done
echo "ok"
