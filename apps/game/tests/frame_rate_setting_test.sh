#!/usr/bin/env bash
# The frame-rate setting paces the window (run under xvfb-run): on a new profile the lobby's settings pilot signs in,
# opens the lobby's settings panel, chooses 90 and counts the frames drawn for a few seconds: above 60 a second. The
# next run's lobby aims at the kept 90 from its first frame; there the pilot chooses 30: at most 31 a second.
# Usage: frame_rate_setting_test.sh GAME
set -uo pipefail
game="$1"
logs=(run)
FAIL_OUT_LINES=15
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT

# run RATE FIRST: the lobby's first frame aims at FIRST frames a second; RATE is chosen and measured. Sets `measured`.
run() {
  : > "$work/run.out"
  PELLOWICK_SETTINGS_PILOT="where=lobby,frame-rate=$1,measure=3,then=close" "$game" --pwk-profile=pacer \
    > "$work/run.out" 2> "$work/run.err" &
  pids[run]=$!
  wait_for "$work/run.out" '^pellowick-game: settings pilot: measured ' 180 || fail "the rate $1 was not measured"
  grep -qxF "pellowick-game: settings pilot: the first frame aims at $2 frames a second" "$work/run.out" ||
    fail "the lobby did not start at $2: $(grep 'first frame' "$work/run.out")"
  measured="$(sed -n 's/^pellowick-game: settings pilot: measured \([0-9.]*\) frames a second$/\1/p' "$work/run.out")"
  ends_within run 60
  echo "frame rate $1 chosen: $measured frames a second"
}

run 90 30
awk -v r="$measured" 'BEGIN { exit !(r > 60) }' || fail "90 chosen, the window drew $measured frames a second"
run 30 90
awk -v r="$measured" 'BEGIN { exit !(r <= 31) }' || fail "30 chosen, the window drew $measured frames a second"
echo "PASS: the window ran above 60 frames a second at 90 and at most 31 at 30, and the lobby started at the kept rate"
