#!/usr/bin/env bash
# The installer's screens under each terminal type people use, in tmux: the
# Welcome dialog, the installation page (Enter) and the Choose Directory dialog
# (Alt+B), then the same after the terminal grows, each captured by tmux and
# compared with the headless screen of the same installer in the same
# environment (the screen oracle), in a UTF-8 locale and in LANG=C (ASCII).
# Then Esc twice ends the installer with code 2 and the terminal is restored.
# Types without a terminfo entry on this machine are skipped with a note.
source "$(dirname "$0")/lib.sh"
oracle=${KIRNEX_SCREEN_ORACLE:-$repo/build/tests/screen_oracle}
[ -x "$oracle" ] || fail "the screen oracle $oracle is missing: build it first"

types=(xterm-256color xterm screen screen-256color tmux-256color linux vt220
    rxvt-unicode-256color putty-256color alacritty xterm-kitty vte-256color
    konsole-256color st-256color)
locales=(C.UTF-8 C)
width=80 height=25 wider=100 taller=30
steps=(welcome install choose resized)

mkdir -p "$work/c" "$work/a" "$work/home"
machine=(KIRNEX_DRIVE_C="$work/c" KIRNEX_DRIVE_A="$work/a" HOME="$work/home"
    XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state")

for locale in "${locales[@]}"; do
    mkdir -p "$work/expected-$locale"
    (cd "$dist" && env "${machine[@]}" LANG="$locale" LC_ALL="$locale" \
        "$oracle" "$width" "$height" "$wider" "$taller" "$work/expected-$locale") ||
        fail "the screen oracle failed under $locale"
done

# One session per terminal type and locale, all at once.
sessions=()
declare -A term_of locale_of
n=0
for t in "${types[@]}"; do
    if ! infocmp "$t" >/dev/null 2>&1; then
        echo "note: no terminfo entry for $t on this machine: skipped"
        continue
    fi
    for locale in "${locales[@]}"; do
        s="m$n"
        n=$((n + 1))
        sessions+=("$s")
        term_of[$s]=$t
        locale_of[$s]=$locale
        tm new-session -d -s "$s" -x "$width" -y "$height" \
            "cd $dist && env ${machine[*]} TERM=$t LANG=$locale LC_ALL=$locale bash -c 'stty -g > $work/$s.before; ./kirnex; echo \$? > $work/$s.code; stty -g > $work/$s.after; sleep 600'"
    done
done
[ ${#sessions[@]} -gt 0 ] || fail "no terminal type of the matrix has a terminfo entry"

# Waits until every session's pane shows the expected screen of the step.
expect_screens() {
    local step=$1 s left deadline=$((SECONDS + 30))
    while :; do
        left=0
        for s in "${sessions[@]}"; do
            tm capture-pane -p -t "$s" | cmp -s - "$work/expected-${locale_of[$s]}/$step.txt" ||
                left=$((left + 1))
        done
        [ "$left" = 0 ] && return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            for s in "${sessions[@]}"; do
                if ! tm capture-pane -p -t "$s" | cmp -s - "$work/expected-${locale_of[$s]}/$step.txt"; then
                    echo "FAIL: $step under TERM=${term_of[$s]} ${locale_of[$s]}: tmux shows (+) what the headless screen does not (-):" >&2
                    tm capture-pane -p -t "$s" | diff "$work/expected-${locale_of[$s]}/$step.txt" - >&2 || true
                fi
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
