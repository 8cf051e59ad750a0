#!/usr/bin/env bash
# The store day's light on the screen a player looks at (run under xvfb-run): from a plain start the lobby pilot
# takes a new single-player store and opens a 60 s day (the first-hour plan; --pwk-lobby-day-seconds=60 gives the
# lobby's stores that day, where --pwk-day-seconds would start a store of its own without the lobby); the game draws
# the street from the pavement in front of the store at noon and after dusk (--pwk-day-shots=DIR) and says the
# sky's colour high above the street and the light of the pavement under the middle street lamp and beside it.
# The sky's colour moves by a clear margin between the two, and after dusk the lamp's pool of light is brighter
# than the pavement beside it.
# Usage: day_lighting_screenshot_test.sh GAME ARTIFACTS
set -uo pipefail
game="$1"
artifacts="$2"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
rm -f "$artifacts/day-noon.png" "$artifacts/day-dusk.png"

"$game" --pwk-profile=day-lighting --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=first-hour --pwk-lobby-day-seconds=60 \
  "--pwk-day-shots=$artifacts" > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: day shot dusk|^pellowick-game: day shots: ' 270 ||
  fail "no day shot after dusk was taken"
grep -q '^pellowick-game: day shot .* failed' "$work/game.out" && fail "a day shot failed"
pattern='sky rgb\(([0-9]+),([0-9]+),([0-9]+)\) at .*, under the lamp luma ([0-9]+) at .*, beside it luma ([0-9]+) at'
read_shot() {  # name: sets r g b under beside
  local line
  line="$(grep -m1 "^pellowick-game: day shot $1: " "$work/game.out")"
  [[ "$line" =~ $pattern ]] || fail "unreadable $1 shot: $line"
  r=${BASH_REMATCH[1]} g=${BASH_REMATCH[2]} b=${BASH_REMATCH[3]} under=${BASH_REMATCH[4]} beside=${BASH_REMATCH[5]}
  echo "$line"
}
read_shot noon
noon=("$r" "$g" "$b")
read_shot dusk
margin=0
for i in 0 1 2; do
  dusk=("$r" "$g" "$b")
  d=$(( noon[i] - dusk[i] ))
  (( d < 0 )) && d=$(( -d ))
  (( d > margin )) && margin=$d
done
[ "$margin" -ge 60 ] || fail "the sky barely changed from noon (${noon[*]}) to dusk ($r $g $b): $margin"
[ "$under" -ge $(( beside + 10 )) ] ||
  fail "after dusk the pavement under the lamp (luma $under) is no brighter than beside it ($beside)"
[ -s "$artifacts/day-noon.png" ] && [ -s "$artifacts/day-dusk.png" ] || fail "the frames were not saved"
term_within game 120
echo "PASS: the sky moved by $margin from noon to dusk; after dusk the lamp's pool is luma $under, beside it $beside"
