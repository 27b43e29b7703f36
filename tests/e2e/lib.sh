# Helpers for end-to-end scenarios: the installer of the build under test
# (KIRNEX_DIST_DIR, default build/dist), started through the README's run
# script, in a tmux pane of 80 x 25 (UTF-8, with the terminal type tmux gives
# its panes). Every scenario runs its own tmux server, never the user's.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dist=$(cd "${KIRNEX_DIST_DIR:-$repo/build/dist}" && pwd)
work=$(mktemp -d /tmp/kirnex-e2e.XXXXXX)
server="kirnex-e2e-$$"
session="kirnex"
demo="$work/demo"
# Inside a user's tmux, TMUX names that server; ours is chosen with -L alone.
unset TMUX TMUX_PANE

# tmux on this scenario's own server, with no configuration file read.
tm() { tmux -L "$server" -f /dev/null "$@"; }
# The last command of a pane's command line: the pane, with the screen and the
# terminal modes the installer left, stays until its session is killed (tmux's
# remain-on-exit would keep the screen but not the cursor's visibility).
hold_pane='exec tail -f /dev/null'

# Runs the command until it succeeds, looking every 50 ms for up to $1 seconds
# of wall time; returns 1 when the time is up.
poll() {
    local end=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
    shift
    until "$@"; do
        ((${EPOCHREALTIME//[!0-9]/} < end)) || return 1
        sleep 0.05
    done
}

cleanup() {
    tm kill-server 2>/dev/null || true
    # A pane's shell may still be writing its last file as the server goes.
    poll 2 rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tm capture-pane -p -t "$session" >&2 2>/dev/null || true
    exit 1
}

# Starts the demo in a fresh tmux session, on the scenario's demo machine
# (made on the first run, kept for the next). The pane records the terminal
# settings before and after, and the exit code. The machine runs without DOS
# unless DOS_VERSION is set (7: numeric tails are looked at first). Arguments
# go to the installer.
demo_runs=0
start_demo() {
    rm -f "$work/code" "$work/stty.before" "$work/stty.after"
    # The new session first, then the old one goes: a server left without
    # sessions exits, and a command sent meanwhile would find it gone.
    local previous=$session
    demo_runs=$((demo_runs + 1))
    session="kirnex-$demo_runs"
    tm new-session -d -s "$session" -x 80 -y 25 \
        "env LANG=C.UTF-8 KIRNEX_DOS_VERSION=${DOS_VERSION:-0} bash -c 'stty -g > $work/stty.before; KIRNEX_DEMO_DIR=$demo $repo/scripts/demo --no-build --dist $dist -- $*; echo \$? > $work/code; stty -g > $work/stty.after; $hold_pane'"
    tm kill-session -t "=$previous" 2>/dev/null || true
}

screen() { tm capture-pane -p -t "$session"; }

# The screen's words in reading order on one line: frames, shadows and the
# desktop pattern dropped, blanks squeezed, so that a message wrapped over
# several lines of a box reads as one text.
screen_words() {
    screen | sed -E 's/[░▒▓█▀▄■▲▼◄►─│┌┐└┘═║╔╗╚╝╟╢]/ /g' | tr '\n' ' ' | tr -s ' '
}

screen_has() { screen | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$1"; }
screen_words_have() { screen_words | grep -qF -- "$1"; }

# Waits until the screen's words hold the text, up to 10 seconds.
wait_for_words() {
    poll 10 screen_words_have "$1" || fail "never saw the words: $1"
}

# Waits until the screen shows the text (a fixed string), up to 10 seconds.
wait_for() {
    poll 10 screen_has "$1" || fail "never saw: $1"
}

# Waits until the text is gone from the screen, up to 10 seconds.
wait_gone() {
    poll 10 screen_lacks "$1" || fail "still see: $1"
}

keys() { tm send-keys -t "$session" "$@"; }

# The process id of the installer running in the session's pane: the kirnex
# process of the pane's own session (its shell leads one), never another
# scenario's. Waits up to 5 seconds for it.
installer_pid() {
    local pane pid
    pane=$(tm display -p -t "$session" '#{pane_pid}')
    poll 5 eval 'pid=$(pgrep -x -s "$pane" kirnex)' || fail "no installer process in the pane"
    [ "$(wc -w <<< "$pid")" = 1 ] || fail "more than one installer in the pane: $pid"
    echo "$pid"
}

# Sends a mouse click (SGR mouse report, 1-based cells) at 0-based x, y.
click() {
    local x=$(($1 + 1)) y=$(($2 + 1))
    tm send-keys -t "$session" -l $'\e'"[<0;${x};${y}M"
    tm send-keys -t "$session" -l $'\e'"[<0;${x};${y}m"
}

double_click() {
    click "$1" "$2"
    click "$1" "$2"
}

# Waits (up to 10 seconds) for the installer to end and checks its exit code.
expect_exit() {
    poll 10 test -s "$work/code" || fail "the installer did not end"
    local code
    code=$(cat "$work/code")
    [ "$code" = "$1" ] || fail "exit code $code, expected $1"
}

# The terminal is as it was: same settings, main screen, no mouse reporting, cursor shown.
expect_terminal_restored() {
    poll 5 test -s "$work/stty.after" || fail "the terminal settings after exit were never recorded"
    cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings differ after exit"
    local flags
    flags=$(tm display -p -t "$session" '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')
    [ "$flags" = "0 0 1" ] || fail "terminal state after exit (alternate mouse cursor): $flags"
}

# From Welcome to the packages page with the keyboard (Next, the default
# installation directory), and the folder $1 given there.
enter_packages_folder() {
    wait_for "Welcome to KAVRO"
    keys Enter
    wait_for "Enter the KAVRO installation path:"
    keys Enter
    wait_for "Enter KAVRO packages directory:"
    keys -l "$1"
    keys Enter
}

# The demo's package archives, made in each folder given.
demo_archives() { python3 "$repo/tests/e2e/demo_archives.py" "$repo/demo/packages" "$@"; }

# Every file of the demo's package archives is under C:/KAVRO.
expect_demo_packages_extracted() {
    local f
    for f in bin/README.TXT include/stdio.h kavro.env doc/guide/start/intro.txt doc/faq.txt lib/libkv.txt; do
        [ -f "$demo/drive_c/KAVRO/$f" ] || fail "C:/KAVRO/$f was not extracted"
    done
}

# From Welcome to the extraction with the keyboard: Next, the default
# installation directory, A:/ as the packages directory; returns once "Please
# Wait" says the archives are being extracted, with $pid the installer's and
# $child its program named $1 (unzip, or a stand-in under another name).
walk_to_extraction() {
    local program=$1
    enter_packages_folder "A:/"
    wait_for "Extracting KAVRO packages..."
    pid=$(installer_pid)
    child=
    poll 10 eval 'child=$(pgrep -P "$pid" "$program")' || fail "no $program under the installer"
}

# The Update autoexec.bat dialog at the end: Save changes, then OK on its
# message; C:/AUTOEXEC.BAT then holds the demo's file with the KAVRO lines for
# the directory given (default C:/KAVRO), and C:/autoexec.zqb the file as it was.
save_autoexec_changes() {
    local dir=${1:-C:/KAVRO}
    wait_for "Proposed autoexec.bat file:"
    keys M-s
    wait_for " Information "
    wait_for "file is saved as autoexec.zqb"
    keys Enter
    expect_exit 0
    {
        cat "$repo/demo/autoexec.bat"
        printf '\r\nREM Following two lines were added by Kirnex, the KAVRO installer\r\n'
        printf 'SET PATH=%s/bin;%%PATH%%\r\nSET KAVRO=%s/kavro.env\r\n' "$dir" "$dir"
    } > "$work/autoexec.expected"
    cmp -s "$demo/drive_c/AUTOEXEC.BAT" "$work/autoexec.expected" ||
        fail "C:/AUTOEXEC.BAT is not the demo's file with the KAVRO lines"
    cmp -s "$demo/drive_c/autoexec.zqb" "$repo/demo/autoexec.bat" ||
        fail "C:/autoexec.zqb is not the demo's file as it was"
}

# A first run on a DOS 7 demo machine: Yes in the Question disables numeric
# tails and ends with the restart message and code 1.
disable_numeric_tails_in_a_first_run() {
    start_demo
    wait_for "Welcome to KAVRO"
    keys Enter
    wait_for "So, are you going to use KAVRO in both ways?"
    keys M-y
    wait_for_words "Now please restart your computer and rerun Kirnex."
    keys Enter
    expect_exit 1
}

# Waits until the command succeeds, up to 10 seconds; fails with the message otherwise.
wait_until() {
    local message=$1
    shift
    poll 10 "$@" || fail "$message"
}

# Job-control scenarios: an interactive bash (the terminal type given) in the
# scenario's session, with a prompt of "prompt$ "; shell_pid is its process.
start_interactive_shell() {
    tm new-session -d -s "$session" -x 80 -y 25 \
        "env -i PATH=$PATH HOME=$work HISTFILE=/dev/null TERM=$1 LANG=C.UTF-8 PS1='prompt\$ ' bash --norc --noprofile -i"
    shell_pid=$(tm display -p -t "$session" '#{pane_pid}')
}

# Types a line into the shell and presses Enter.
type_line() {
    tm send-keys -t "$session" -l "$1"
    tm send-keys -t "$session" Enter
}

# The terminal's foreground process group, as the shell's own /proc entry tells it.
foreground() { awk '{print $8}' "/proc/$shell_pid/stat"; }

# A process's state letter (T: stopped), or "gone".
process_state() { awk '{print $3}' "/proc/$1/stat" 2>/dev/null || echo gone; }
