#!/usr/bin/env bash
# A second window sees what the first one's player did (run under xvfb-run): the host window plays the input pilot's
# manage plan (the tablet's order, construction mode's shelf, the cola box held at the end) while a window joined
# with --pwk-join= plays the visitor plan: it looks at the host until its sight line shows the host's name plate, the
# box in the host's hands and the new shelf with a price label on every lane. Both pilots must finish with their last lines; screenshots under ARTIFACTS.
# The joining window runs in a virtual display of its own (XVFB_RUN), so neither window takes the other's focus and
# with it the mouse its pilot looks with.
# Usage: second_window_test.sh GAME ARTIFACTS XVFB_RUN
set -uo pipefail
game="$1"
artifacts="$2"
xvfb="$3"
logs=(host guest)
FAIL_OUT_LINES=25
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
host_and_joined_windows manage visitor "--pwk-day-seconds=90 --pwk-boss-calls=no" --pwk-day-seconds=90
sight="$(grep -E 'input pilot: finished: sees plates' "$work/guest.out" | tail -n 1)"
grep -Eq 'plates (.*,)?host=[^,;]+.*; carrying (.*,)?host.*; built shelves .*\(([1-9][0-9]*)/\3 labels\)' <<< "$sight" \
  && ! grep -q 'host=hidden' <<< "$sight" \
  || fail "the joining window did not see the host's plate, box and labelled shelf"
grep -Eq 'input pilot: finished: the tutorial.s line and outline yes, cola ordered and delivered yes, the shelf .+ on the mesh yes, .*holding the cola box yes' \
  "$work/host.out" || fail "the host's plan did not finish"
grep 'input pilot: finished' "$work/host.out" "$work/guest.out"
echo "PASS: the joining window sees the host's plate, carried box and new labelled shelf"
