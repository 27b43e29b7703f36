#!/usr/bin/env bash
# The numeric-tail story over two runs on one demo machine (DOS 7 under
# Windows, a fresh registry with numeric tails enabled):
#   run 1: Welcome, the Question dialog, Yes: the restart message, exit 1, the
#          registry now says disabled;
#   run 2: no Question; after the extraction Enable Numeric Tails, Yes (the
#          default): the registry says enabled again; the startup-file dialog
#          is left with Exit: code 2.
source "$(dirname "$0")/lib.sh"
DOS_VERSION=7

# The NameNumericTail line of the demo registry's export, or "missing".
registry_value() {
    local out=$work/export.reg
    rm -f "$out"
    KIRNEX_REGISTRY="$demo/registry.reg" "$dist/regedit" /e "$out" \
        'HKEY_LOCAL_MACHINE\System\CurrentControlSet\control\FileSystem' ||
        fail "regedit could not export the demo registry"
    grep -a -o '"NameNumericTail"=[a-z]*:[0-9a-f,]*' "$out" || echo missing
}

disable_numeric_tails_in_a_first_run
expect_terminal_restored
[ "$(registry_value)" = '"NameNumericTail"=hex:00' ] || fail "after Yes: $(registry_value)"
[ ! -e "$demo/drive_c/KAVRO" ] || fail "something was installed before the restart"

start_demo
wait_for "Welcome to KAVRO"
keys Enter
wait_for "Enter the KAVRO installation path:"
screen | grep -qF "Question" && fail "the Question came again"
keys Enter
wait_for "Enter KAVRO packages directory:"
keys -l "A:"
keys Enter
wait_for "Do you want to re-enable numeric tails now?"
keys Enter
wait_for "Proposed autoexec.bat file:"
[ "$(registry_value)" = '"NameNumericTail"=hex:01' ] || fail "after Enable: $(registry_value)"
keys M-e
expect_exit 2
expect_terminal_restored
expect_demo_packages_extracted
cmp -s "$demo/drive_c/AUTOEXEC.BAT" "$repo/demo/autoexec.bat" || fail "Exit changed AUTOEXEC.BAT"
[ ! -e "$demo/drive_c/autoexec.zqb" ] || fail "Exit wrote a backup"
echo "ok"
