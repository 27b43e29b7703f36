#!/usr/bin/env bash
# An interactive run recorded with --record, then replayed with --answers and
# --silent on a fresh machine with no terminal at all (env -i, no TERM,
# standard input /dev/null): the replay leaves the same files on drive C:.
source "$(dirname "$0")/lib.sh"
DOS_VERSION=7
record=$work/answers.txt

start_demo --record "$record"
wait_for "Welcome to KAVRO"
keys Enter
wait_for "So, are you going to use KAVRO in both ways?"
keys M-n
wait_for "Enter the KAVRO installation path:"
keys -l "C:/KV2"   # the page's text is selected: typing replaces it
wait_for "C:/KV2"
keys Enter
wait_for "Enter KAVRO packages directory:"
keys -l "A:/"
keys Enter
save_autoexec_changes C:/KV2
expect_terminal_restored

[ "$(stat -c %a "$record")" = 600 ] || fail "the record's mode is $(stat -c %a "$record")"
expected="disable-numeric-tails = no
install-dir = C:/KV2
packages-dir = A:/
autoexec = save"
[ "$(grep -v '^#' "$record")" = "$expected" ] || fail "the record holds: $(cat "$record")"

fresh=$work/fresh
mkdir -p "$fresh/drive_c"
cp "$repo/demo/autoexec.bat" "$fresh/drive_c/AUTOEXEC.BAT"
cp -r "$demo/drive_a" "$fresh/drive_a" # the archives, as the first run found them
set +e
(cd "$fresh" && env -i PATH=/usr/bin:/bin KIRNEX_DRIVE_C="$fresh/drive_c" \
    KIRNEX_DRIVE_A="$fresh/drive_a" KIRNEX_REGISTRY="$fresh/registry.reg" \
    KIRNEX_DOS_VERSION=7 KIRNEX_WINDOWS=1 \
    "$dist/kirnex" --answers "$record" --silent </dev/null >"$work/out" 2>"$work/err")
code=$?
set -e
[ "$code" = 0 ] || fail "the silent replay ended with $code: $(cat "$work/err")"
diff -r "$demo/drive_c" "$fresh/drive_c" >"$work/diff" || fail "drive C: differs: $(cat "$work/diff")"
[ "$(cat "$work/out")" = "Changes have been saved to autoexec.bat. Your old autoexec.bat file is saved as autoexec.zqb
kirnex: created the installation folder C:/KV2
kirnex: extracted 6 files of 3 archives in A:/ into C:/KV2: 6 new, 0 changed, 0 unchanged
kirnex: left numeric tails enabled
kirnex: added the KAVRO lines to C:/autoexec.bat; the old file is kept as C:/autoexec.zqb
kirnex: changes made" ] ||
    fail "standard output: $(cat "$work/out")"
[ "$(cat "$work/err")" = "kirnex: Checking registry...
kirnex: Extracting KAVRO packages...
kirnex: Checking registry..." ] || fail "standard error: $(cat "$work/err")"

# A faulty answers file changes nothing.
printf 'packages-dir = A:/\nautoexec = save\ninstall-dir = C:/dev/kavro\n' >"$work/bad.txt"
rm -rf "$fresh/drive_c"/*
set +e
(cd "$fresh" && env -i PATH=/usr/bin:/bin KIRNEX_DRIVE_C="$fresh/drive_c" \
    KIRNEX_DRIVE_A="$fresh/drive_a" "$dist/kirnex" --answers "$work/bad.txt" --silent \
    </dev/null >"$work/out" 2>"$work/err")
code=$?
set -e
[ "$code" = 3 ] || fail "a faulty file ended with $code"
grep -qF "kirnex: $work/bad.txt:3: You cannot install KAVRO in /dev" "$work/err" ||
    fail "standard error: $(cat "$work/err")"
[ -z "$(ls -A "$fresh/drive_c")" ] || fail "a faulty file changed drive C:"
echo "ok"
