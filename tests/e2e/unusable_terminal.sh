#!/usr/bin/env bash
# Without a usable terminal the installer says so in one line and ends with code 3:
# standard input not a terminal, and an unknown TERM inside a real terminal.
source "$(dirname "$0")/lib.sh"
bin="$dist/kirnex"

set +e
msg=$(cd "$dist" && KIRNEX_DRIVE_C="$work" "$bin" </dev/null 2>&1 >/dev/null)
code=$?
set -e
[ "$code" = 3 ] || fail "no terminal: exit code $code, expected 3"
[ "$(printf '%s\n' "$msg" | wc -l)" = 1 ] || fail "no terminal: expected one line, got: $msg"
case "$msg" in kirnex:*) ;; *) fail "no terminal: unexpected message: $msg" ;; esac

tm new-session -d -s "$session" -x 80 -y 25 \
    "cd $dist; TERM=kirnex-no-such-terminal KIRNEX_DRIVE_C=$work ./kirnex 2> $work/err; echo \$? > $work/code; sleep 600"
expect_exit 3
[ "$(wc -l < "$work/err")" = 1 ] || fail "unknown TERM: expected one line on standard error"
grep -q "kirnex-no-such-terminal" "$work/err" || fail "unknown TERM: the message does not name it: $(cat "$work/err")"
echo "ok"
