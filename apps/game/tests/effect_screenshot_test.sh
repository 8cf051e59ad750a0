#!/usr/bin/env bash
# A particle effect on the screen a player looks at (run under xvfb-run): from a plain start the lobby pilot takes
# a new single-player store and plays its first hour through the window's input; the first effect shown (the
# bin's disposal puff when the emptied box is binned) is drawn once without its particles and on the next frame
# with them. Inside the effect's region many pixels differ, far more densely than in the rest of the frame.
# Usage: effect_screenshot_test.sh GAME ARTIFACTS
set -uo pipefail
game="$1"
artifacts="$2"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
rm -f "$artifacts/effect-with.png" "$artifacts/effect-without.png"

"$game" --pwk-profile=effect-test --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=first-hour \
  "--pwk-effect-shots=$artifacts" > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: effect .* drawn: ' 420 || fail "no effect was drawn"
line="$(grep -m1 '^pellowick-game: effect .* drawn: ' "$work/game.out")"
pattern='effect (.*) drawn: ([0-9]+) pixels differ in its region of ([0-9]+)x([0-9]+) at \([0-9]+,[0-9]+\), ([0-9]+) outside'
[[ "$line" =~ $pattern ]] || fail "unreadable: $line"
name="${BASH_REMATCH[1]}"
inside="${BASH_REMATCH[2]}"
area=$(( BASH_REMATCH[3] * BASH_REMATCH[4] ))
outside="${BASH_REMATCH[5]}"
[ "$inside" -ge 40 ] || fail "the $name barely shows: $line"
denser_within "$inside" "$area" "$outside" ||
  fail "the $name's region changes no more than the rest of the frame: $line"
[ -s "$artifacts/effect-with.png" ] && [ -s "$artifacts/effect-without.png" ] || fail "the frames were not saved"
# The pilot's plan is cut short here, which the game reports in its status: only its ending is asked for.
term_within game 120
echo "PASS: $line ($artifacts/effect-with.png, effect-without.png)"
