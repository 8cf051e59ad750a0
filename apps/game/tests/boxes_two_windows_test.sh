#!/usr/bin/env bash
# Boxes seen from two windows (run under xvfb-run): the host window plays the input pilot's boxes-dropper plan (a
# plain start, the boss's call answered; once the other player is in, the juice box picked up with E and dropped with
# Q, then the box at rest said from its scene; then it waits for another player's restock flight on its screen) while
# a window joined with --pwk-join= plays the boxes-watcher plan: it sees the host hold and drop the box, says where
# its own scene shows the box at rest, then picks it up and stocks three units into a lane. The two poses at rest lie
# within 5 cm of each other, the box fell on both screens, and the host's window showed the guest's units fly. While
# the host holds the box, the joined window's figure of the host holds the carton with both hands on its sides.
# The joining window runs in a virtual display of its own (XVFB_RUN), so neither window takes the other's focus and
# with it the mouse its pilot looks with.
# Usage: boxes_two_windows_test.sh GAME ARTIFACTS XVFB_RUN
set -uo pipefail
game="$1"
artifacts="$2"
xvfb="$3"
logs=(host guest)
FAIL_OUT_LINES=30
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
host_and_joined_windows boxes-dropper boxes-watcher
rest='the box ([^ ]+) at rest at (-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+) after a fall of (-?[0-9.]+) m'
host_line="$(grep -E "input pilot: finished: $rest; .+'s restock flight onto [^ ]+ started here" "$work/host.out" | tail -n 1)"
[ -n "$host_line" ] || fail "the host's plan did not finish with the box at rest and the guest's restock flight"
guest_line="$(grep -E "input pilot: finished: $rest; stocked 3 units into " "$work/guest.out" | tail -n 1)"
[ -n "$guest_line" ] || fail "the joined window's plan did not finish with the box at rest and its stocking"
[[ "$host_line" =~ $rest ]] && host_box="${BASH_REMATCH[1]}" hx="${BASH_REMATCH[2]}" hy="${BASH_REMATCH[3]}" \
  hz="${BASH_REMATCH[4]}" host_fall="${BASH_REMATCH[5]}"
[[ "$guest_line" =~ $rest ]] && guest_box="${BASH_REMATCH[1]}" gx="${BASH_REMATCH[2]}" gy="${BASH_REMATCH[3]}" \
  gz="${BASH_REMATCH[4]}" guest_fall="${BASH_REMATCH[5]}"
[ "$host_box" = "$guest_box" ] || fail "the windows said different boxes: $host_box and $guest_box"
apart="$(awk -v a="$hx" -v b="$hy" -v c="$hz" -v d="$gx" -v e="$gy" -v f="$gz" \
  'BEGIN { printf "%.4f", sqrt((a-d)^2 + (b-e)^2 + (c-f)^2) }')"
awk -v m="$apart" 'BEGIN { exit !(m <= 0.05) }' || fail "the box rests $apart m apart on the two screens"
awk -v m="$host_fall" 'BEGIN { exit !(m >= 0.1) }' || fail "the box did not fall on the host's screen ($host_fall m)"
awk -v m="$guest_fall" 'BEGIN { exit !(m >= 0.1) }' || fail "the box did not fall on the guest's screen ($guest_fall m)"
hands="$(grep -E "'s hands are [0-9.]+,[0-9.]+ m from the carton's sides" "$work/guest.out" | tail -n 1)"
[ -n "$hands" ] || fail "the joined window never drew the host's figure holding the carton"
[[ "$hands" =~ hands\ are\ ([0-9.]+),([0-9.]+)\ m ]] && left="${BASH_REMATCH[1]}" right="${BASH_REMATCH[2]}"
awk -v l="$left" -v r="$right" 'BEGIN { exit !(l <= 0.05 && r <= 0.05) }' ||
  fail "the host's figure holds the carton with its hands $left m and $right m from its sides"
grep 'input pilot: finished' "$work/host.out" "$work/guest.out"
echo "PASS: the dropped box rests $apart m apart on the two screens, and the guest's restock flies on the host's"
