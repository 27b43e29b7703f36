#!/usr/bin/env bash
# The .deb as a user gets it. lintian finds no error in it; its Depends names
# the package of every library the programs load. Unpacked into a scratch root
# with dpkg -x: the programs are stripped, the manual page is compressed, and
# /usr/bin/kirnex leads to the installer. In tmux panes (a server of our own):
#   - started from its own folder, the Welcome dialog shows and Esc leaves with 2;
#   - started as `kirnex` through PATH from another folder on DOS 7, Yes on the
#     Question imports the registry file that lies beside the installer: the
#     registry says disabled, the restart message shows, exit code 1;
#   - started the same way, a relative installation path lands in the folder
#     the installer was started from.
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

# lintian's verdict: no error tag (warnings are shown, not fatal).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps package)"
if ! verdict=$(lintian --fail-on error "$deb" 2>&1); then
    echo "$verdict" >&2
    fail "lintian reports errors"
fi
grep -v 'running with root privileges' <<<"$verdict" >&2 || true

dpkg -x "$deb" "$work/root"
dir=$work/root/usr/lib/kirnex
for f in kirnex regedit nonumtl.reg onnumtl.reg; do
    [ -e "$dir/$f" ] || fail "the package has no usr/lib/kirnex/$f"
done
[ -L "$work/root/usr/bin/kirnex" ] || fail "the package has no link usr/bin/kirnex"
[ "$(realpath "$work/root/usr/bin/kirnex")" = "$(realpath "$dir/kirnex")" ] ||
    fail "usr/bin/kirnex does not lead to usr/lib/kirnex/kirnex"
man=$work/root/usr/share/man/man1/kirnex.1.gz
[ -f "$man" ] || fail "the package has no compressed manual page"
gzip -t "$man" || fail "the manual page is not gzip data"
zcat "$man" | grep '^\.TH KIRNEX 1' >/dev/null || fail "the manual page is not kirnex(1)"
for f in kirnex regedit; do
    readelf -S "$dir/$f" | grep "\.symtab" >/dev/null && fail "$f is not stripped"
done

# Every library the programs need comes from a package that Depends names:
# those they link, and libzip and zlib, which the installer opens when it
# first reads an archive or sums a file (not linked: that keeps its memory small).
# (Every reader below reads its input whole: with pipefail, a writer cut off
# early by SIGPIPE would fail the pipeline.)
depends=$(dpkg-deb -f "$deb" Depends)
grep -qw unzip <<<"$depends" || fail "Depends does not name unzip: $depends"
dynamic=$(readelf -d "$dir/kirnex")
grep -Eq 'NEEDED.*\[lib(zip|z)\.' <<<"$dynamic" && fail "kirnex links libzip or zlib at start-up"
for lib in libzip.so.4 libz.so.1; do
    grep -aqF "$lib" "$dir/kirnex" || fail "kirnex does not name $lib to open"
done
for f in kirnex regedit; do
    opened=
    [ "$f" = kirnex ] && opened="libzip.so.4 libz.so.1"
    for lib in $(readelf -d "$dir/$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') $opened; do
        path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }')
        [ -n "$path" ] || fail "$f needs $lib, which this machine does not have"
        pkg=$(dpkg -S "$path" 2>/dev/null | sed -n 1p | cut -d: -f1) ||
            pkg=$(dpkg -S "$(realpath "$path")" | sed -n 1p | cut -d: -f1)
        grep -qw -- "$pkg" <<<"$depends" || fail "$f needs $lib of $pkg, which Depends does not name: $depends"
    done
done

# Waits (up to 10 seconds) until the pane shows the text.
wait_for() {
    for _ in $(seq 1 200); do
        tmux capture-pane -p -t deb | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "never saw: $1"
}
# Waits for the installer to end and checks its exit code.
expect_exit() {
    for _ in $(seq 1 200); do
        [ -s "$work/code" ] && break
        sleep 0.05
    done
    [ "$(cat "$work/code" 2>/dev/null)" = "$1" ] ||
        fail "exit code $(cat "$work/code" 2>/dev/null), expected $1"
}
# Starts a command line in a fresh pane that records the exit code; the pane
# stays, with what the command left on it, until the session is killed.
start() {
    rm -f "$work/code"
    tmux kill-session -t deb 2>/dev/null || true
    tmux new-session -d -s deb -x 80 -y 25 "$1; echo \$? > '$work/code'; exec tail -f /dev/null"
}
machine="TERM=xterm-256color LANG=C.UTF-8 KIRNEX_DRIVE_C='$work/c' KIRNEX_REGISTRY='$work/registry.reg'"
mkdir -p "$work/c" "$work/elsewhere"

start "cd '$dir' && env $machine ./kirnex"
wait_for "Welcome to the Kirnex, the KAVRO installer!"
tmux send-keys -t deb Escape
expect_exit 2

# From PATH, in another folder: the Question, Yes.
path="$work/root/usr/bin:$PATH"
start "cd '$work/elsewhere' && env PATH='$path' $machine KIRNEX_DOS_VERSION=7 KIRNEX_WINDOWS=1 kirnex"
wait_for "Welcome to KAVRO"
tmux send-keys -t deb Enter
wait_for "So, are you going to use KAVRO in both ways?"
tmux send-keys -t deb M-y
wait_for "Now please restart your computer"
tmux send-keys -t deb Enter
expect_exit 1
KIRNEX_REGISTRY="$work/registry.reg" "$dir/regedit" /e "$work/export.reg" \
    'HKEY_LOCAL_MACHINE\System\CurrentControlSet\control\FileSystem' ||
    fail "regedit could not export the registry"
grep -aq '"NameNumericTail"=hex:00' "$work/export.reg" ||
    fail "Yes did not disable numeric tails: $(grep -a NameNumericTail "$work/export.reg")"

# A relative installation path: created in the folder it was started from.
start "cd '$work/elsewhere' && env PATH='$path' $machine kirnex"
wait_for "Welcome to KAVRO"
tmux send-keys -t deb Enter
wait_for "Enter the KAVRO installation path:"
tmux send-keys -t deb C-y
tmux send-keys -t deb -l "KAVRO"
tmux send-keys -t deb Enter
wait_for "Enter KAVRO packages directory:"
tmux send-keys -t deb Enter
wait_for " Error "
tmux send-keys -t deb Enter
# No archives there: the packages page again, and Esc leaves.
wait_for "Enter KAVRO packages directory:"
tmux send-keys -t deb Escape
expect_exit 2
[ -d "$work/elsewhere/KAVRO" ] || fail "the relative path did not land in the folder kirnex was started from"
[ ! -e "$dir/KAVRO" ] || fail "the relative path landed beside the installer"
echo ok
