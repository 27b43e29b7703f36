#!/usr/bin/env bash
# Stopped while a program runs under the "Please Wait" window: the installer,
# started by an interactive shell, runs a slow unzip; kill -TSTP to the job
# stops the installer and the program together, the shell takes the terminal
# back, and fg lets both go on: the extraction ends and the installation goes
# on to the startup-file dialog.
source "$(dirname "$0")/lib.sh"
# A copy of the distribution folder with an unzip beside the installer (looked
# up there first) that does the work only once the scenario has seen the stop
# and made the file "go"; its bound only keeps a failed run from leaving it
# waiting.
copy=$work/dist
mkdir -p "$copy" "$work/c" "$work/a"
cp "$dist"/kirnex "$dist"/regedit "$dist"/*.reg "$copy/"
printf '#!/bin/sh\ni=0\nwhile [ ! -e "%s/go" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\nexec unzip "$@"\n' \
    "$work" >"$copy/unzip"
chmod +x "$copy/unzip"
(cd "$repo/demo/packages/kvbase" && python3 -c 'import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for folder, _, files in os.walk("."):
        for f in files: z.write(os.path.join(folder, f))' "$work/a/kvbase.zip")

start_interactive_shell xterm-256color

# The installer alone on its line: a list would go on past the stop.
type_line "cd $copy && KIRNEX_DRIVE_C=$work/c KIRNEX_DRIVE_A=$work/a ./kirnex"
walk_to_extraction unzip

kill -TSTP -- "-$pid"
stopped() {
    [ "$(process_state "$pid")" = T ] && [ "$(process_state "$child")" = T ] &&
        [ "$(foreground)" = "$shell_pid" ] && screen | grep -q Stopped
}
poll 10 stopped || fail "not stopped together (installer $(process_state "$pid"), unzip $(process_state "$child"), foreground $(foreground))"

touch "$work/go"
type_line "fg"
wait_for "Proposed autoexec.bat file:"
[ -f "$work/c/KAVRO/kavro.env" ] || fail "the extraction did not finish"
keys Escape
poll 10 eval '[ "$(foreground)" = "$shell_pid" ]' || fail "the shell did not get the terminal back"
type_line "echo \$? > $work/code" # fg's status is the installer's
expect_exit 2
echo "ok"
