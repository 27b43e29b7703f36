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
save_autoexec_changes
expect_terminal_restored
expect_demo_packages_extracted
echo "ok"
