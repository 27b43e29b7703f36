#!/usr/bin/env bash
# SIGTERM and SIGHUP while a dialog is open: the installer ends and the terminal
# is back to normal (settings, main screen, no mouse reporting, cursor shown).
source "$(dirname "$0")/lib.sh"
for sig in TERM HUP; do
    rm -f "$work/code" "$work/stty.after"
    start_demo
    wait_for "Welcome to KAVRO"
    for _ in $(seq 1 50); do
        pid=$(pgrep -n -x kirnex || true)
        [ -n "$pid" ] && break
        sleep 0.05
    done
    [ -n "$pid" ] || fail "no kirnex process"
    kill -s "$sig" "$pid"
    for _ in $(seq 1 100); do [ -s "$work/code" ] && break; sleep 0.05; done
    [ -s "$work/code" ] || fail "SIG$sig did not end the installer"
    expect_terminal_restored
    tmux kill-session -t "$session"
done
echo "ok"
