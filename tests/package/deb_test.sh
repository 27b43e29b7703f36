#!/usr/bin/env bash
# The .deb as a user gets it: unpacked into a scratch root with dpkg -x, the
# installed installer started from its folder in a tmux pane (a server of our
# own), the Welcome dialog shown, Esc leaves with exit code 2.
#   tests/package/deb_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?the .deb to test}")
work=$(mktemp -d /tmp/kirnex-deb.XXXXXX)
server="kirnex-deb-$$"
tmux() { command tmux -L "$server" -f /dev/null "$@"; }
cleanup() {
    tmux kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    tmux capture-pane -p -t deb >&2 2>/dev/null || true
    exit 1
}

dpkg -x "$deb" "$work/root"
dir=$work/root/usr/lib/kirnex
for f in kirnex regedit nonumtl.reg onnumtl.reg; do
    [ -e "$dir/$f" ] || fail "the package has no usr/lib/kirnex/$f"
done
[ -f "$work/root/usr/share/man/man1/kirnex.1" ] || fail "the package has no manual page"
for f in kirnex regedit; do
    readelf -S "$dir/$f" | grep -q "\.symtab" && fail "$f is not stripped"
done
mkdir -p "$work/c"

tmux new-session -d -s deb -x 80 -y 25 \
    "cd '$dir' && env TERM=xterm-256color LANG=C.UTF-8 KIRNEX_DRIVE_C='$work/c' \
     KIRNEX_REGISTRY='$work/registry.reg' ./kirnex; echo \$? > '$work/code'; sleep 600"
for _ in $(seq 1 200); do
    tmux capture-pane -p -t deb | grep -qF "Welcome to KAVRO" && break
    sleep 0.05
done
tmux capture-pane -p -t deb | grep -qF "Welcome to the Kirnex, the KAVRO installer!" ||
    fail "no Welcome dialog"
tmux send-keys -t deb Escape
for _ in $(seq 1 200); do [ -s "$work/code" ] && break; sleep 0.05; done
[ "$(cat "$work/code" 2>/dev/null)" = 2 ] || fail "exit code $(cat "$work/code" 2>/dev/null), expected 2"
echo ok
