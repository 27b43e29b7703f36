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
        "env LANG=C.UTF-8 bash -c 'stty -g > $work/stty.before; cd $copy && KIRNEX_DRIVE_C=$work/c KIRNEX_DRIVE_A=$work/a ./kirnex; echo \$? > $work/code; stty -g > $work/stty.after; $hold_pane'"
    tm kill-session -t "=$previous" 2>/dev/null || true
    walk_to_extraction sleep

    kill -s "$sig" "$pid"
    expect_exit $((128 + $(kill -l "$sig")))
    state=$(process_state "$child")
    [ "$state" = gone ] || [ "$state" = Z ] || fail "SIG$sig left the program running ($state)"
    expect_terminal_restored
done
echo "ok"
