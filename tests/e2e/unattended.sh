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
# KIRNEX.LOG says when each run was: that line alone may differ.
diff -r -I '^time ' "$demo/drive_c" "$fresh/drive_c" >"$work/diff" || fail "drive C: differs: $(cat "$work/diff")"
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

# A silent run on the fresh machine, its arguments given; drive A: only when
# $drive_a is set. `timeout` is a safety net for a run that would hang, never
# the result looked for (its 124 fails every check below).
drive_a=$fresh/drive_a
silent_run() {
    (cd "$fresh" && env -i PATH=/usr/bin:/bin KIRNEX_DRIVE_C="$fresh/drive_c" \
        ${drive_a:+KIRNEX_DRIVE_A="$drive_a"} KIRNEX_REGISTRY="$fresh/registry.reg" \
        timeout 60 "$dist/kirnex" "$@" </dev/null)
}
expect_code() { # CODE WHAT COMMAND...
    local want=$1 what=$2 code
    shift 2
    set +e
    "$@"
    code=$?
    set -e
    [ "$code" = "$want" ] || fail "$what ended with $code, not $want: $(cat "$work/err" 2>/dev/null)"
}

# Input that is no regular file is refused before anything is touched; a pipe
# is not waited on, as answers file or as the record's file.
mkfifo "$work/pipe"
printf 'packages-dir = A:/\nautoexec = save\n' >"$work/good.txt"
expect_code 3 "a pipe as answers file" silent_run --answers "$work/pipe" --silent 2>"$work/err"
[ "$(cat "$work/err")" = "kirnex: $work/pipe: not a regular file" ] || fail "stderr: $(cat "$work/err")"
expect_code 3 "a pipe as record" silent_run --answers "$work/good.txt" --record "$work/pipe" \
    --silent 2>"$work/err"
[ "$(cat "$work/err")" = "kirnex: $work/pipe: not a regular file" ] || fail "stderr: $(cat "$work/err")"
[ -p "$work/pipe" ] || fail "the pipe is no pipe any more"
[ -z "$(ls -A "$fresh/drive_c")" ] || fail "a refused file changed drive C:"
expect_code 3 "--record --silent" silent_run --answers "$work/good.txt" --record --silent \
    2>"$work/err"
grep -qF -- "--record needs a file, not '--silent'" "$work/err" || fail "stderr: $(cat "$work/err")"

# A record that cannot be written is found out before the first step (here
# before the terminal is even looked at), not when the run ends.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    mkdir -m 755 "$work/locked"
    chmod 755 "$work"
    expect_code 3 "a record in a folder the user may not write" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$dist/kirnex" \
        --record "$work/locked/answers.txt" </dev/null >/dev/null 2>"$work/err"
    [ "$(cat "$work/err")" = "kirnex: $work/locked/answers.txt: Permission denied" ] ||
        fail "stderr: $(cat "$work/err")"
fi

# The README's example without drive A: set up: said as such, with the line,
# and no folder A: made in the current folder.
drive_a=
expect_code 3 "a drive not set up" silent_run --answers "$work/good.txt" --silent 2>"$work/err"
[ "$(cat "$work/err")" = "kirnex: $work/good.txt:1: Drive A: is not set up: set KIRNEX_DRIVE_A to the folder that holds it." ] ||
    fail "stderr: $(cat "$work/err")"
[ ! -e "$fresh/A:" ] || fail "a folder A: was made"
drive_a=$fresh/drive_a

# A silent run whose output is lost (a full disk, a closed stream) did not
# finish as asked; with its output written it ends with 0.
for out in /dev/full "&-"; do
    cp "$repo/demo/autoexec.bat" "$fresh/drive_c/AUTOEXEC.BAT"
    if [ "$out" = "&-" ]; then
        expect_code 3 "standard output closed" silent_run --answers "$work/good.txt" --silent \
            >&- 2>"$work/err"
    else
        expect_code 3 "standard output $out" silent_run --answers "$work/good.txt" --silent \
            >"$out" 2>"$work/err"
    fi
    grep -qx "kirnex: could not write to standard output" "$work/err" || fail "stderr: $(cat "$work/err")"
done
expect_code 3 "standard error full" silent_run --answers "$work/good.txt" --silent \
    >"$work/out" 2>/dev/full
expect_code 0 "output written" silent_run --answers "$work/good.txt" --silent >"$work/out" \
    2>"$work/err"
echo "ok"
