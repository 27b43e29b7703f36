#!/usr/bin/env bash
# kirnex --help (-h) and --version print, exit 0 and leave the terminal alone,
# with a pipe or a terminal on standard output; an unknown option is named on
# standard error with exit code 3, the terminal again left alone; the manual
# page names every setting the usage text names.
set -euo pipefail
kirnex=${1:?the kirnex binary}
manpage=${2:?the manual page source}
fail() { echo "FAIL: $*" >&2; exit 1; }
work_err=$(mktemp)
trap 'rm -f "$work_err"' EXIT

help=$("$kirnex" --help </dev/null) || fail "--help exited with $?"
grep -q '^Usage: kirnex' <<<"$help" || fail "no usage line"
grep -q 'Exit status' <<<"$help" || fail "no exit codes"
version=$("$kirnex" --version) || fail "--version exited with $?"
[[ "$version" =~ ^kirnex\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version: $version"
[ "$("$kirnex" -h)" = "$help" ] || fail "-h is not --help"
# --help wins wherever it stands.
# (Read whole: a reader that stops at the first line would make the rest of
# the text a write into a closed pipe, which the installer reports with 3.)
after=$("$kirnex" --unknown --help) || fail "--help after another argument exited with $?"
grep -q '^Usage: kirnex' <<<"$after" || fail "--help after another argument"

# Anything else is an unknown option: one line on standard error, nothing on
# standard output, exit code 3; the first one is named.
for args in "--bogus" "-x" "install" "" "--help=yes" "-h2" "--bogus --other"; do
    set +e
    read -ra argv <<<"$args"
    [ -z "$args" ] && argv=("")
    out=$("$kirnex" "${argv[@]}" 2>"$work_err" </dev/null)
    code=$?
    set -e
    [ "$code" = 3 ] || fail "'$args': exit code $code, expected 3"
    [ -z "$out" ] || fail "'$args': wrote to standard output: $out"
    [ "$(cat "$work_err")" = "kirnex: unknown option '${argv[0]}' (see kirnex --help)" ] ||
        fail "'$args': standard error says: $(cat "$work_err")"
done

# An option's file that starts with '-' is most likely a forgotten file name
# followed by an option: said as such, exit code 3.
for args in "--record --silent" "--answers -x --silent" "--answers - --silent"; do
    set +e
    read -ra argv <<<"$args"
    "$kirnex" "${argv[@]}" 2>"$work_err" </dev/null >/dev/null
    code=$?
    set -e
    [ "$code" = 3 ] || fail "'$args': exit code $code, expected 3"
    [ "$(cat "$work_err")" = "kirnex: ${argv[0]} needs a file, not '${argv[1]}' (a file of that name is given as ./${argv[1]})" ] ||
        fail "'$args': standard error says: $(cat "$work_err")"
done

# In a terminal: no escape sequence written, terminal settings unchanged.
python3 - "$kirnex" <<'PY' || fail "in a terminal"
import os, pty, sys, termios
def run(arg):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(sys.argv[1], [sys.argv[1], arg])
    before = termios.tcgetattr(fd)
    out = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    try:
        after = termios.tcgetattr(fd)
    except termios.error:
        after = before  # the pty is gone with its last user
    os.close(fd)
    assert b"\x1b" not in out, (arg, "escape sequences written")
    assert after == before, (arg, "terminal settings changed")
    return os.waitstatus_to_exitcode(status), out
code, out = run("--help")
assert code == 0 and b"Usage: kirnex" in out, (code, out)
code, out = run("--bogus")
assert code == 3, code
assert out == b"kirnex: unknown option '--bogus' (see kirnex --help)\r\n", out
PY

# --uninstall: its folder is optional; it takes no answers, and not both
# --silent and --dry-run. A folder without a log: nothing removed, status 3.
for case in "--uninstall --answers a.txt|kirnex: --uninstall takes no --answers or --record (see kirnex --help)" \
    "--uninstall --silent --dry-run|kirnex: --uninstall takes --silent or --dry-run, not both" \
    "--uninstall $work_err.none --dry-run|kirnex: $work_err.none has no KIRNEX.LOG: nothing was removed." \
    "--dry-run --uninstall|kirnex: C:/KAVRO has no KIRNEX.LOG: nothing was removed."; do
    set +e
    read -ra argv <<<"${case%%|*}"
    out=$(env -i HOME="$(dirname "$work_err")" KIRNEX_DRIVE_C="$(dirname "$work_err")" \
        "$kirnex" "${argv[@]}" 2>"$work_err" </dev/null)
    code=$?
    set -e
    [ "$code" = 3 ] || fail "'${case%%|*}': exit code $code, expected 3"
    [ -z "$out" ] || fail "'${case%%|*}': wrote to standard output: $out"
    [ "$(cat "$work_err")" = "${case#*|}" ] || fail "'${case%%|*}': standard error says: $(cat "$work_err")"
done

for name in $(grep -oE '\b(KIRNEX_[A-Z_]+|TMPDIR|ESCDELAY)\b' <<<"$help" | sort -u); do
    grep -q "$name" "$manpage" || fail "the manual page does not name $name"
done
echo ok
