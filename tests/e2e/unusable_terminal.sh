#!/usr/bin/env bash
# Standard input that is not a terminal, without --plain: one line and exit
# code 3 (a script that forgot --plain does not wait on questions). A terminal
# type that terminfo does not know, inside a real terminal: the questions are
# asked as lines, after one line on standard error that names the type; "q"
# at the first question is Exit (2), and no escape sequence is written.
source "$(dirname "$0")/lib.sh"
bin="$dist/kirnex"

set +e
msg=$(cd "$dist" && TERM=xterm KIRNEX_DRIVE_C="$work" "$bin" </dev/null 2>&1 >/dev/null)
code=$?
set -e
[ "$code" = 3 ] || fail "no terminal: exit code $code, expected 3"
[ "$(printf '%s\n' "$msg" | wc -l)" = 1 ] || fail "no terminal: expected one line, got: $msg"
case "$msg" in kirnex:*) ;; *) fail "no terminal: unexpected message: $msg" ;; esac

tm new-session -d -s "$session" -x 80 -y 25 \
    "cd $dist; TERM=kirnex-no-such-terminal KIRNEX_DRIVE_C=$work ./kirnex 2> $work/err | tee $work/out; echo \${PIPESTATUS[0]} > $work/code; $hold_pane"
wait_for "Next (n), Exit (e) [Next]:"
keys -l q
keys Enter
expect_exit 2
[ "$(wc -l < "$work/err")" = 1 ] || fail "unknown TERM: expected one line on standard error"
grep -q "kirnex-no-such-terminal" "$work/err" || fail "unknown TERM: the message does not name it: $(cat "$work/err")"
grep -q "asked as lines" "$work/err" || fail "unknown TERM: the message does not say what happens: $(cat "$work/err")"
grep -q "Welcome to KAVRO" "$work/out" || fail "unknown TERM: no Welcome: $(cat "$work/out")"
! grep -q $'\e' "$work/out" "$work/err" || fail "unknown TERM: an escape sequence was written"
echo "ok"
