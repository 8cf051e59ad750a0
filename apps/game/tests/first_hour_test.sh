#!/usr/bin/env bash
# A new player's first hour (run under xvfb-run), over a fresh data folder and its own platform stand-in: the
# lobby's buttons pressed into a new store slot (sign in, single player, store 1; the default content, the boss's
# call on), then the input pilot's first-hour plan through the window's input alone: the call answered, the juice
# stocked, a shelf and a counter (收银台) placed in construction mode, the prices set, the day opened, the initial
# counter taken and a sale paid by card, in cash and by phone, every click aimed where its target shows (a target
# off the screen or under a panel fails the run, named) and each payment item seen drawn in the customer's hand
# before its click (a frame without it and one with it; the pairs are kept under PWK_ARTIFACTS_DIR/game-first-hour
# when that is set); at least three sales made by hand; then the initial counter left, the built counter taken with
# E and a customer served there until a checkout at its station (the building's id) is committed. The window is then
# closed with its close button; a second start continues the
# same slot and finds the same money, the built shelf and counter standing and the day's sales.
# Usage: first_hour_test.sh GAME WINDOW_CLOSER
set -uo pipefail
game="$1"
closer="$2"
logs=(first again)
FAIL_OUT_LINES=40
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
pilot='^pellowick-game: input pilot: '

shots="${PWK_ARTIFACTS_DIR:-$work}/game-first-hour"
mkdir -p "$shots"
rm -f "$shots"/game-pilot-*.png

start() {  # name plan
  "$game" --pwk-profile=first-hour --pwk-lobby-pilot=1 "--pwk-lobby-pilot-plan=$2" \
    "--pwk-input-pilot-screenshots=$shots" > "$work/$1.out" 2> "$work/$1.err" &
  pids[$1]=$!
}
close() {  # name
  "$closer" Pellowick > "$work/closer.log" 2>&1 || fail "the close could not be sent: $(cat "$work/closer.log")"
  ends_within "$1" 60
  grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ result=Completed ' "$work/$1.out" ||
    fail "the $1 store's departure did not complete: $(grep '^\[LobbyDeparture\] .*result=' "$work/$1.out")"
}
# The value of KEY= in a line of the pilot's.
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

start first first-hour
# A first day that brought no card, cash or phone payer is followed by the next: up to 25 minutes.
wait_for "$work/first.out" "${pilot}(first hour played: |step .* failed|the store went away)" 1500 ||
  fail "the first hour did not end in time"
failed="$(grep -E "${pilot}step .* failed" "$work/first.out" | head -n 1)"
[ -z "$failed" ] || fail "the first hour stopped: ${failed#pellowick-game: input pilot: } ($(grep -E "${pilot}cannot click" "$work/first.out" | head -n 1))"
grep -q 'lobby: store 1 chosen: ' "$work/first.out" || fail "the lobby did not lead into store 1"
# The pilot counts a sale only when its payment item was seen drawn in the customer's hand and then clicked.
paid="$(grep -E "${pilot}finished: sales paid by card [0-9]+, cash [0-9]+, phone [0-9]+, .*each payment item seen drawn" \
  "$work/first.out" | head -n 1)"
[[ "$paid" =~ card\ ([0-9]+),\ cash\ ([0-9]+),\ phone\ ([0-9]+) ]] || fail "no sales made by hand were counted"
[ "${BASH_REMATCH[1]}" -ge 1 ] && [ "${BASH_REMATCH[2]}" -ge 1 ] && [ "${BASH_REMATCH[3]}" -ge 1 ] ||
  fail "not a sale by each of card, cash and phone: ${paid#*finished: }"
by_hand=$(( BASH_REMATCH[1] + BASH_REMATCH[2] + BASH_REMATCH[3] ))
[ "$by_hand" -ge 3 ] || fail "only $by_hand sales made by hand"
sleep 2
close first
left="$(grep -E "${pilot}(first hour played: |the store holds )" "$work/first.out" | tail -n 1)"
cash="$(field cash "$left")"
shelves="$(field shelves "$left")"
counters="$(field counters "$left")"
sales="$(field sales "$left")"
saved_line="$(grep '^pellowick-game: the store was saved for leaving at ' "$work/first.out")"
[ -n "$saved_line" ] || fail "the departure wrote no checkpoint"
[[ "$shelves" == *buildable.* ]] || fail "the first hour left no built shelf: $shelves"
[ "$counters" != none ] || fail "the first hour left no built counter"
built="$(grep -E "${pilot}finished: sold at the built counter: " "$work/first.out" | head -n 1)"
[ -n "$built" ] || fail "no sale at the built counter"
[ "$(field station "$built")" = "$counters" ] ||
  fail "the sale at the built counter was at station $(field station "$built"), the built counter is $counters"

start again first-hour-again
wait_for "$work/again.out" "${pilot}(finished: the store continued with |step .* failed|the store went away)" 240 ||
  fail "the continued store was not found in time"
grep -q 'pilot: pressed continue' "$work/again.out" || fail "the second start did not continue the kept store"
found="$(grep -E "${pilot}finished: the store continued with " "$work/again.out")"
[ -n "$found" ] || fail "the continued store: $(grep -E "${pilot}step .* failed" "$work/again.out")"
[ "$(field cash "$found")" = "$cash" ] || fail "the money was $cash when closed and $(field cash "$found") when continued"
[ "$(field shelves "$found")" = "$shelves" ] || fail "the built shelves were $shelves, continued $(field shelves "$found")"
[ "$(field counters "$found")" = "$counters" ] || fail "the built counters were $counters, continued $(field counters "$found")"
[ "$(field sales "$found")" = "$sales" ] || fail "the day's sales were $sales, continued $(field sales "$found")"
close again
echo "PASS: the first hour played from the lobby ($by_hand sales by hand, each payment method, each payment item seen" \
  "drawn; a built shelf and counter); continued with cash $cash, $sales sales, shelves $shelves, counters $counters"
