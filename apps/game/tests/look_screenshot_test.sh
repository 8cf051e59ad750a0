#!/usr/bin/env bash
# One of the store's looks on the screen a player looks at (run under xvfb-run): from a plain start the lobby pilot
# takes a new single-player store and plays a plan through the window's input; the first time the look shows it is
# drawn once without it and on the next frame with it (--pwk-look-shots=). Inside the look's region many pixels
# differ. The looks:
#   bubble   a customer's speech bubble, from the customers plan (the day opened with nothing priced, the player
#            looking at the nearest customer, who complains at the shelves); the line the capture took is one the
#            pilot saw over a customer, and its region changes far more densely than the rest of the frame;
#   outline  the ink outlines over the box the player aims at, from the first-hour plan (the ink lies over the
#            whole scene, so only the region is asked to change);
#   pumpkin  a pumpkin head on Halloween, from the customers plan with the event started by the development
#            switch --pwk-special-event=special.halloween and a 90 s day (--pwk-lobby-day-seconds=90: the
#            customers' heads show from the event's 17:00, about 68 s after the opening, and on while the last
#            customers leave), the head near the player; the event's night is dark, so the capture counts the pixels
#            that turn rind-coloured (an eighth of the head's box at least), far more densely in its region than
#            elsewhere;
#   passer-by the same on a passer-by of the street, from the same plan in a 320 s day (the looks from 240 s after
#            the opening: 80 s to find a passer-by wearing one near, on a loaded machine too);
#   ghost    a customer turned ghost, from the same plan and day: its figure drawn and not (a tenth of its box at
#            least differs), then drawn opaque and as it is: a sixth of what it drew at least changes, the scene
#            behind showing through the translucent ghost (a ghost drawn opaque changes next to nothing; how much
#            changes beyond that depends on how far the scene behind differs from the ghost's own colours).
# Usage: look_screenshot_test.sh GAME ARTIFACTS bubble|outline|pumpkin|passer-by|ghost
set -uo pipefail
game="$1"
artifacts="$2"
look="$3"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
rm -f "$artifacts/look-with.png" "$artifacts/look-without.png" "$artifacts/look-opaque-with.png" \
  "$artifacts/look-opaque-without.png"

switches=(--pwk-lobby-pilot-plan=first-hour)
wait_seconds=270
if [ "$look" = bubble ]; then
  switches=(--pwk-lobby-pilot-plan=customers)
elif [ "$look" = pumpkin ]; then
  switches=(--pwk-lobby-pilot-plan=customers --pwk-special-event=special.halloween --pwk-lobby-day-seconds=90)
elif [ "$look" = passer-by ] || [ "$look" = ghost ]; then
  switches=(--pwk-lobby-pilot-plan=customers --pwk-special-event=special.halloween --pwk-lobby-day-seconds=320)
  wait_seconds=600
fi
"$game" --pwk-profile="look-$look" --pwk-lobby-pilot=1 "${switches[@]}" \
  "--pwk-look-shots=$look:$artifacts" > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
drawn="^pellowick-game: look $look .* drawn: "
wait_for "$work/game.out" "$drawn|^pellowick-game: input pilot: (finished: |step .* failed)" "$wait_seconds" ||
  fail "no $look was drawn"
# The plan ends a moment after its look showed; the capture has taken it by then.
wait_for "$work/game.out" "$drawn" 10 || fail "the plan ended and no $look was drawn"
line="$(grep -m1 "^pellowick-game: look $look .* drawn: " "$work/game.out")"
pattern='drawn: ([0-9]+) pixels (differ|turn rind-coloured) in its region of ([0-9]+)x([0-9]+) at \([0-9]+,[0-9]+\), ([0-9]+) outside'
[[ "$line" =~ $pattern ]] || fail "unreadable: $line"
inside="${BASH_REMATCH[1]}"
area=$(( BASH_REMATCH[3] * BASH_REMATCH[4] ))
outside="${BASH_REMATCH[5]}"
case "$look" in
  bubble) least=$(( area / 5 )) ;;   # the white panel and its text fill much of the bubble's own rectangle
  pumpkin|passer-by) least=$(( area / 8 )) ;;  # the round head's rind in its box
  ghost) least=$(( area / 10 )) ;;            # the figure in its box, a translucent one moving its pixels less
  *) least=40 ;;
esac
[ "$inside" -ge "$least" ] || fail "the $look barely shows ($inside of $area pixels, $least asked): $line"
if [ "$look" != outline ]; then
  denser_within "$inside" "$area" "$outside" ||
    fail "the $look's region changes no more than the rest of the frame: $line"
fi
if [ "$look" = bubble ]; then
  said="$(sed -E 's/^pellowick-game: look bubble \((.*)\) drawn: .*/\1/' <<< "$line")"
  grep -qF "input pilot: a customer says \"$said\"" "$work/game.out" ||
    fail "the bubble taken ($said) is none the pilot saw over a customer"
fi
if [ "$look" = ghost ]; then
  through_pattern="; ([0-9]+) of its region's pixels change drawn opaque"
  [[ "$line" =~ $through_pattern ]] || fail "no opaque frame: $line"
  through="${BASH_REMATCH[1]}"
  [ $(( 6 * through )) -ge "$inside" ] || fail "the ghost hides what lies behind it ($through of $inside): $line"
  [ -s "$artifacts/look-opaque-with.png" ] && [ -s "$artifacts/look-opaque-without.png" ] ||
    fail "the opaque frames were not saved"
fi
case "$look" in
  pumpkin|passer-by|ghost)
    grep -q '^pellowick-game: special event special.halloween ' "$work/game.out" ||
      fail "the $look showed without Halloween running" ;;
esac
[ -s "$artifacts/look-with.png" ] && [ -s "$artifacts/look-without.png" ] || fail "the frames were not saved"
# The pilot's plan is cut short here, which the game reports in its status: only its ending is asked for.
term_within game 120
echo "PASS: $line ($artifacts/look-with.png, look-without.png)"
