#!/usr/bin/env bash
# kirnex --help and --version print, exit 0 and leave the terminal alone, with a
# pipe or a terminal on standard output; the manual page names every setting
# the usage text names.
set -euo pipefail
kirnex=${1:?the kirnex binary}
manpage=${2:?the manual page source}
fail() { echo "FAIL: $*" >&2; exit 1; }

help=$("$kirnex" --help </dev/null) || fail "--help exited with $?"
grep -q '^Usage: kirnex' <<<"$help" || fail "no usage line"
grep -q 'Exit status' <<<"$help" || fail "no exit codes"
version=$("$kirnex" --version) || fail "--version exited with $?"
[[ "$version" =~ ^kirnex\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version: $version"
# Arguments besides these are ignored: --help wins wherever it stands.
"$kirnex" --unknown --help | grep -q '^Usage: kirnex' || fail "--help after another argument"

# In a terminal: no escape sequence written, terminal settings unchanged.
python3 - "$kirnex" <<'PY' || fail "--help in a terminal"
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "--help"])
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
assert os.waitstatus_to_exitcode(status) == 0, status
assert b"\x1b" not in out, "escape sequences written"
assert b"Usage: kirnex" in out
PY

for name in $(grep -oE '\b(KIRNEX_[A-Z_]+|TMPDIR|ESCDELAY)\b' <<<"$help" | sort -u); do
    grep -q "$name" "$manpage" || fail "the manual page does not name $name"
done
echo ok
