#!/usr/bin/env bash
# The mouse only: Next on the Welcome dialog and on the installation page; on
# the packages page Browse..., then in the directory tree a double click on
# "Drives" and one on drive a:/, OK, Next. The demo archives on A: are
# extracted into C:/KAVRO and the installer ends with code 0.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 # cells are counted in characters

# Sets x and y to the 0-based cell of a text on the screen: its first
# occurrence, or with "last" its last one. Fails when the text is not there.
locate() {
    local text=$1 which=${2:-first} row=0 found="" line prefix
    while IFS= read -r line; do
        if [[ $line == *"$text"* ]]; then
            prefix=${line%%"$text"*}
            found="${#prefix} $row"
            [ "$which" = first ] && break
        fi
        row=$((row + 1))
    done < <(screen)
    [ -n "$found" ] || fail "cannot find \"$text\" on the screen"
    read -r x y <<< "$found"
}

click_on() { locate "$@"; click "$x" "$y"; }
double_click_on() { locate "$@"; double_click "$x" "$y"; }

start_demo
wait_for "Welcome to the Kirnex, the KAVRO installer!"
# The Welcome text names "Next" too; the button is the last one.
click_on "Next" last
wait_for "Enter the KAVRO installation path:"
click_on "Next"
wait_for "Enter KAVRO packages directory:"
click_on "Browse..."
wait_for "Choose Directory"
wait_for "Drives"
double_click_on "Drives"
wait_for "─a:/"
wait_for "─c:/"
double_click_on "a:/"
# The tree shows drive A: alone now, and the name line holds its root.
wait_gone "─c:/"
[ "$(screen | grep -c 'a:/')" -ge 2 ] || fail "the name line does not show a:/"
click_on "OK"
wait_gone "Choose Directory"
wait_for "a:/"
click_on "Next"
save_autoexec_changes
expect_terminal_restored
expect_demo_packages_extracted
echo "ok"
