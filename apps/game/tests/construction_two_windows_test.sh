#!/usr/bin/env bash
# Construction seen from two windows (run under xvfb-run): the host window plays the input pilot's builder plan (a
# plain start, the boss's call answered; once the other player is in, construction mode from the tablet, the
# construction HUD asserted on the screen and clicked, a counter and a box rack placed with the mouse and Enter, each
# preview held a while, then the juice box put on the rack and taken off with E) while a window joined with
# --pwk-join= plays the watcher plan: it sees the builder's ghost of each buildable before the building stands, then
# the box on the rack and off it. Both pilots must finish with their last lines; screenshots under ARTIFACTS.
# The joining window runs in a virtual display of its own (XVFB_RUN), so neither window takes the other's focus and
# with it the mouse its pilot clicks with.
# Usage: construction_two_windows_test.sh GAME ARTIFACTS XVFB_RUN
set -uo pipefail
game="$1"
artifacts="$2"
xvfb="$3"
logs=(host guest)
FAIL_OUT_LINES=30
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
host_and_joined_windows construction-builder construction-watcher
grep -Eq 'input pilot: finished: the construction HUD at [0-9]+,[0-9]+ on the screen, its click back to the catalog yes; counter [^ ,]+, rack [^ ;]+; the box [^ ]+ onto [^ ]+\.slot\.1 and off it by hand yes' \
  "$work/host.out" || fail "the builder's plan did not finish"
watched="$(grep -E 'input pilot: finished: saw ' "$work/guest.out" | tail -n 1)"
# Each ghost before its building, then the box on the rack, then off it.
grep -Eq 'saw .*ghost-of-buildable\.checkout\.basic.*; building-buildable\.checkout\.basic .*ghost-of-buildable\.storage\.box_rack.*; building-buildable\.storage\.box_rack .*; box-on-the-rack .*\.slot\.1; box-off-the-rack' <<< "$watched" \
  || fail "the joined window did not see each ghost, then the building, then the box on the rack and off it"
grep 'input pilot: finished' "$work/host.out" "$work/guest.out"
echo "PASS: the joined window sees the builder's ghosts and buildings, and the box go on the rack and off it"
