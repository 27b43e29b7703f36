#!/usr/bin/env bash
# Keyboard only: Welcome, the installation page with its default, the packages
# page with A:, extraction of the demo archives into C:/KAVRO, exit code 0.
source "$(dirname "$0")/lib.sh"
start_demo
wait_for "Welcome to KAVRO"
keys Enter
wait_for "Enter the KAVRO installation path:"
wait_for "C:/KAVRO"
keys Enter
wait_for "Enter KAVRO packages directory:"
keys -l "A:"
keys Enter
expect_exit 0
expect_terminal_restored
for f in bin/README.TXT include/stdio.h kavro.env doc/guide/start/intro.txt doc/faq.txt lib/libkv.txt; do
    [ -f "$demo/drive_c/KAVRO/$f" ] || fail "C:/KAVRO/$f was not extracted"
done
echo "ok"
