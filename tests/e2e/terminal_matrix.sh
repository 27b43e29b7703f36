#!/usr/bin/env bash
# The installer's screens under the terminal types people use, in tmux: the
# Welcome dialog, the installation page (Enter) and the Choose Directory dialog
# (Alt+B), then the same after the terminal grows, each captured by tmux and
# compared with the headless screen of the same installer in the same
# environment (the screen oracle), in a UTF-8 locale and in LANG=C (ASCII):
# the text, and the colours, bold and reverse video of every cell as that
# terminal type shows them (tmux's capture-pane -e, read into cells). Then Esc
# twice ends the installer with code 2 and the terminal is restored.
#   terminal_matrix.sh [TYPE...]   (default: every type in terminal_types)
# A type without a terminfo entry on this machine is skipped with a note (exit
# code 77 when nothing was left to run); in CI (CI=true) it fails instead.
source "$(dirname "$0")/lib.sh"
oracle=${KIRNEX_SCREEN_ORACLE:-$repo/build/tests/screen_oracle}
[ -x "$oracle" ] || fail "the screen oracle $oracle is missing: build it first"

if [ $# -gt 0 ]; then
    types=("$@")
else
    mapfile -t types < <(grep -v '^#' "$(dirname "$0")/terminal_types" | grep .)
fi
locales=(C.UTF-8 C)
width=80 height=25 wider=100 taller=30
declare -A size_of=([welcome]="$width $height" [install]="$width $height"
    [choose]="$width $height" [resized]="$wider $taller")

mkdir -p "$work/c" "$work/a" "$work/home"
machine=(KIRNEX_DRIVE_C="$work/c" KIRNEX_DRIVE_A="$work/a" HOME="$work/home"
    XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state")

# One session per terminal type and locale, all at once, each with the
# oracle's screens for its type and locale.
sessions=()
declare -A term_of locale_of expected_of
n=0
for t in "${types[@]}"; do
    if ! infocmp "$t" >/dev/null 2>&1; then
        [ "${CI:-}" = true ] && fail "no terminfo entry for $t on this machine (scripts/deps test installs them)"
        echo "note: no terminfo entry for $t on this machine: skipped"
        continue
    fi
    for locale in "${locales[@]}"; do
        s="m$n"
        n=$((n + 1))
        expected="$work/expected-$s"
        mkdir -p "$expected"
        (cd "$dist" && env "${machine[@]}" TERM="$t" LANG="$locale" LC_ALL="$locale" \
            "$oracle" "$width" "$height" "$wider" "$taller" "$expected") ||
            fail "the screen oracle failed under TERM=$t $locale"
        sessions+=("$s")
        term_of[$s]=$t
        locale_of[$s]=$locale
        expected_of[$s]=$expected
        tm new-session -d -s "$s" -x "$width" -y "$height" \
            "cd $dist && env ${machine[*]} TERM=$t LANG=$locale LC_ALL=$locale bash -c 'stty -g > $work/$s.before; ./kirnex; echo \$? > $work/$s.code; stty -g > $work/$s.after; $hold_pane'"
    done
done
if [ ${#sessions[@]} -eq 0 ]; then
    echo "skipped: no terminal type of ${types[*]} has a terminfo entry here"
    exit 77
fi

# The pane's screen as text, and its colours as the oracle reads tmux's capture.
pane_text() { tm capture-pane -p -t "$1"; }
pane_colours() {
    local size
    read -r -a size <<<"${size_of[$2]}"
    tm capture-pane -p -e -N -t "$1" |
        TERM=${term_of[$1]} "$oracle" --colours "${size[0]}" "${size[1]}" "${expected_of[$1]}/$2.looks"
}
pane_matches() {
    local s=$1 step=$2
    pane_text "$s" | cmp -s - "${expected_of[$s]}/$step.txt" &&
        pane_colours "$s" "$step" | cmp -s - "${expected_of[$s]}/$step.colours.txt"
}

# Waits until every session's pane shows the expected screen of the step.
expect_screens() {
    local step=$1 s left deadline=$((SECONDS + 30))
    while :; do
        left=0
        for s in "${sessions[@]}"; do
            pane_matches "$s" "$step" || left=$((left + 1))
        done
        [ "$left" = 0 ] && return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            for s in "${sessions[@]}"; do
                pane_matches "$s" "$step" && continue
                echo "FAIL: $step under TERM=${term_of[$s]} ${locale_of[$s]}: tmux shows (+) what the headless screen does not (-):" >&2
                pane_text "$s" | diff "${expected_of[$s]}/$step.txt" - >&2 || true
                pane_colours "$s" "$step" | diff "${expected_of[$s]}/$step.colours.txt" - >&2 || true
            done
            exit 1
        fi
        sleep 0.1
    done
}

# A tmux command for every session: each send-keys Enter.
each() {
    local s
    for s in "${sessions[@]}"; do tm "$1" -t "$s" "${@:2}"; done
}

expect_screens welcome
each send-keys Enter
expect_screens install
each send-keys M-b
expect_screens choose
for s in "${sessions[@]}"; do tm resize-window -t "$s" -x "$wider" -y "$taller"; done
expect_screens resized

# Esc closes Choose Directory, Esc on the page leaves with code 2.
each send-keys Escape
deadline=$((SECONDS + 20))
for s in "${sessions[@]}"; do
    until ! tm capture-pane -p -t "$s" | grep -q "Choose Directory"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "Esc did not close Choose Directory under TERM=${term_of[$s]} ${locale_of[$s]}"
        sleep 0.1
    done
done
each send-keys Escape
for s in "${sessions[@]}"; do
    what="TERM=${term_of[$s]} ${locale_of[$s]}"
    until [ -s "$work/$s.after" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the installer did not end under $what"
        sleep 0.1
    done
    [ "$(cat "$work/$s.code")" = 2 ] || fail "exit code $(cat "$work/$s.code") under $what, expected 2"
    cmp -s "$work/$s.before" "$work/$s.after" || fail "terminal settings differ after exit under $what"
    flags=$(tm display -p -t "$s" '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')
    [ "$flags" = "0 0 1" ] || fail "terminal state after exit (alternate mouse cursor) under $what: $flags"
done
echo "ran: $(printf '%s\n' "${term_of[@]}" | sort -u | tr '\n' ' ')"
echo "ok"
