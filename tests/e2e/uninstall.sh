#!/usr/bin/env bash
# The whole way back on the demo machine: an installation with the keyboard
# (the KAVRO lines saved), then `kirnex --uninstall` through scripts/demo:
# the Remove KAVRO dialog, Remove, the outcome box, exit code 0, the outcome
# lines; drive C: is as it was before the installation but for autoexec.zqb,
# and the terminal is given back. Before that, the line mode's question
# answered Cancel changes nothing (2); a second way back finds no log (3).
source "$(dirname "$0")/lib.sh"

# The machine is made on the first start of the demo.
start_demo --version
expect_exit 0
drive_c=$demo/drive_c
listing() { (cd "$drive_c" && find . -printf '%y %p %l\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum); }
listing >"$work/before"

start_demo
enter_packages_folder "A:"
save_autoexec_changes
expect_demo_packages_extracted
[ -f "$drive_c/KAVRO/KIRNEX.LOG" ] || fail "the installation wrote no KIRNEX.LOG"
cp "$drive_c/autoexec.zqb" "$work/backup.before"

# The line mode's question, answered Cancel through a pipe: 2, nothing removed.
listing >"$work/installed"
plain=$(printf 'c\n' | env LANG=C.UTF-8 KIRNEX_DOS_VERSION="${DOS_VERSION:-0}" \
    KIRNEX_DEMO_DIR="$demo" "$repo/scripts/demo" --no-build --dist "$dist" -- --uninstall --plain \
    2>&1) && fail "a cancelled way back ended with 0"
grep -q "^Remove (r), Cancel (c) \[Remove\]: c$" <<<"$plain" || fail "no line question: $plain"
grep -q "kirnex ended with exit code 2" <<<"$plain" || fail "Cancel in the line mode did not give 2"
if grep -q $'\e' <<<"$plain"; then fail "the line mode wrote an escape sequence"; fi
listing >"$work/cancelled"
diff "$work/installed" "$work/cancelled" >&2 || fail "a cancelled way back changed drive C:"

start_demo --uninstall
wait_for " Remove KAVRO "
wait_for_words "Remove KAVRO from C:/KAVRO? 6 files and 7 folders that the installation made, and the KAVRO lines of C:/autoexec.bat."
wait_for_words "Numeric tails stay as they are."
wait_for "Remove"
wait_for "Cancel"
keys Enter
wait_for_words "KAVRO was removed from C:/KAVRO."
keys Enter
expect_exit 0
expect_terminal_restored
screen_has "kirnex: removed 6 files and 7 folders from C:/KAVRO" ||
    fail "no outcome line after the dialogs"
screen_has "kirnex: KAVRO was removed" || fail "no last outcome line"

rm -f "$drive_c/autoexec.zqb"
listing >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "drive C: is not as it was before the installation"

start_demo --uninstall
wait_for_words "C:/KAVRO has no KIRNEX.LOG: nothing was removed."
keys Enter
expect_exit 3
expect_terminal_restored
echo "ok"
