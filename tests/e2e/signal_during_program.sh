#!/usr/bin/env bash
# SIGTERM or SIGHUP while a program runs under the "Please Wait" window: the
# program ends with the installer (none is left behind, waiting for ever), the
# installer ends by that signal (the pane's script reports 128 + its number),
# and the terminal is back to normal.
source "$(dirname "$0")/lib.sh"
# A copy of the distribution folder with an "unzip" beside the installer
# (looked up there first) that never ends by itself.
copy=$work/dist
mkdir -p "$copy" "$work/c" "$work/a"
cp "$dist"/kirnex "$dist"/regedit "$dist"/*.reg "$copy/"
printf '#!/bin/sh\nexec sleep 300\n' >"$copy/unzip"
chmod +x "$copy/unzip"

runs=0
for sig in TERM HUP; do
    rm -f "$work/code" "$work/stty.before" "$work/stty.after"
    previous=$session
    runs=$((runs + 1))
    session="program-$runs"
    tm new-session -d -s "$session" -x 80 -y 25 \
        "env LANG=C.UTF-8 bash -c 'stty -g > $work/stty.before; cd $copy && KIRNEX_DRIVE_C=$work/c KIRNEX_DRIVE_A=$work/a ./kirnex; echo \$? > $work/code; stty -g > $work/stty.after; sleep 600'"
    tm kill-session -t "=$previous" 2>/dev/null || true
    wait_for "Welcome to KAVRO"
    keys Enter
    wait_for "Enter the KAVRO installation path:"
    keys Enter
    wait_for "Enter KAVRO packages directory:"
    keys -l "A:/"
    keys Enter
    wait_for "Extracting KAVRO packages..."
    pid=$(installer_pid)
    child=
    poll 10 eval 'child=$(pgrep -P "$pid" sleep)' || fail "no program under the installer"

    kill -s "$sig" "$pid"
    expect_exit $((128 + $(kill -l "$sig")))
    state=$(process_state "$child")
    [ "$state" = gone ] || [ "$state" = Z ] || fail "SIG$sig left the program running ($state)"
    expect_terminal_restored
done
echo "ok"
