#!/usr/bin/env bash
# The icons on the screens a player meets (run under xvfb-run): from a plain start the lobby pilot takes a new
# single-player store and plays the icons plan through the window's input (a 60 s day): the tablet's orders and
# stock pages after the boss's call, then one sale, the day served to its end and its summary. The pilot reads each icon's
# rectangle in a captured frame: the orders and stock pages' first rows, the summary's forecast card and a sold product's row
# on its 商品销售 tab must each show a drawn icon (most of the rectangle unlike the panel beside it, a bright glyph
# on a darker fill). Frames of each look go to ARTIFACTS.
# Usage: icons_everywhere_test.sh GAME ARTIFACTS
set -uo pipefail
game="$1"
artifacts="$2"
logs=(game)
FAIL_OUT_LINES=30
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
mkdir -p "$artifacts"
rm -f "$artifacts"/game-pilot-*.png

"$game" --pwk-profile=icons --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=icons --pwk-lobby-day-seconds=60 \
  "--pwk-input-pilot-screenshots=$artifacts" > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: input pilot: (finished: |step .* failed)' 560 ||
  fail "the icons plan did not finish"
grep -q '^pellowick-game: input pilot: finished: ' "$work/game.out" || fail "the icons plan failed"
for icon in "order row 1" "order row 2" "order row 3" "stock row 1" "stock row 2" "stock row 3" "forecast card" \
  "sold product row"; do
  grep -q "^pellowick-game: input pilot: $icon's icon at .*: drawn, " "$work/game.out" ||
    fail "the $icon's icon was not seen drawn"
  grep -m1 "^pellowick-game: input pilot: $icon's icon at .*: drawn, " "$work/game.out"
done
grep -q 'icons were not found in' "$work/game.err" && fail "the window drew icons the build should have drawn"
term_within game 120
echo "PASS: the orders and stock pages' rows, the day summary's forecast card and its sold product's row show their icons"
