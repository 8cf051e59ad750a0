#!/usr/bin/env bash
# What a new player's first hour shows, asserted (run under xvfb-run): a new store's tip drawn from its style
# tags, its laid-out runs holding no markup (the room's store screenshot case); every panel closing, the
# leaderboards in the lobby and the store's coupon panel, each by its 关闭 and by Escape (the lobby's panels mode);
# and a new store's first sale from the lobby (sign in, single player, a new slot, the default content, the boss's
# call answered), the input pilot's first-sale plan through the window's input alone: the customer's payment item
# is clicked where it shows through the cashier's camera, and only once it is there to click: on the screen, under
# no panel, hidden by no nearer object and drawn in the customer's hand there (a frame taken without it differs
# from the next, with it, at its place and round the click point; both kept in PWK_ARTIFACTS_DIR/game-first-sale).
# One off the screen, under a panel or not drawn fails the run, named; the window is then closed with its close
# button.
# Usage: first_hour_screens_test.sh GAME_TESTS GAME WINDOW_CLOSER
set -uo pipefail
tests="$1"
game="$2"
closer="$3"
here="$(dirname "${BASH_SOURCE[0]}")"
out="$(PWK_DISPLAY_TESTS=1 "$tests" \
  --gtest_filter=GameRoomStoreScreenshot.ANewStoresRingingPhoneIsOnTheHudAndATipsMarkupIsDrawnAsItsText 2>&1)"
status=$?
echo "$out" | tail -n 20
[ "$status" -eq 0 ] || { echo "FAIL: the new store's tip or phone line"; exit 1; }
grep -q '^\[  PASSED  \] 1 test' <<< "$out" || { echo "FAIL: the tip's case did not run"; exit 1; }
bash "$here/lobby_test.sh" "$game" panels || { echo "FAIL: a panel did not close"; exit 1; }

logs=(sale)
FAIL_OUT_LINES=40
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$here/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
pilot='^pellowick-game: input pilot: '
shots="${PWK_ARTIFACTS_DIR:-$work}/game-first-sale"
mkdir -p "$shots"
rm -f "$shots"/game-pilot-*.png
"$game" --pwk-profile=first-sale --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=first-sale \
  "--pwk-input-pilot-screenshots=$shots" > "$work/sale.out" 2> "$work/sale.err" &
pids[sale]=$!
# Why the payment item could not be clicked, if it could not: the last place it was seen.
unreached() { grep -E "${pilot}(cannot click|waits to click) " "$work/sale.out" | tail -n 1 | sed "s/${pilot}//"; }
wait_for "$work/sale.out" "${pilot}(finished: sold once; |step .* failed|the store went away)" 900 ||
  fail "the first sale did not come about in time ($(unreached))"
failed="$(grep -E "${pilot}(step .* failed|the store went away)" "$work/sale.out" | head -n 1)"
[ -z "$failed" ] || fail "the first sale stopped: ${failed#pellowick-game: input pilot: } ($(unreached))"
grep -q 'lobby: store 1 chosen: ' "$work/sale.out" || fail "the lobby did not lead into store 1"
line="$(grep -E "${pilot}finished: sold once; " "$work/sale.out" | head -n 1)"
# "the payment item of <customer> at (x, y)": the place LocateClickTarget gave, with no reason it cannot be clicked.
clicked="${line#*finished: sold once; }"
clicked="${clicked%% clicked: *}"
[[ "$clicked" =~ ^the\ payment\ item\ of\ [^\ ]+\ at\ \((-?[0-9]+),\ (-?[0-9]+)\)$ ]] ||
  fail "the payment item was clicked where it cannot be reached: $clicked"
x="${BASH_REMATCH[1]}"
y="${BASH_REMATCH[2]}"
[ "$x" -ge 0 ] && [ "$x" -lt 1280 ] && [ "$y" -ge 0 ] && [ "$y" -lt 720 ] ||
  fail "the payment item's point ($x, $y) is outside the 1280x720 window"
# "drawn in the customer's hand there (N of M pixels of its place ... differ without it, K of L round the click)"
[[ "$line" =~ drawn\ in\ the\ customer\'s\ hand\ there\ \(([0-9]+)\ of\ ([0-9]+)\ pixels\ .*,\ ([0-9]+)\ of\ ([0-9]+)\ round ]] ||
  fail "the payment item was clicked without being seen drawn: ${line#*finished: sold once; }"
[ "${BASH_REMATCH[1]}" -gt 0 ] && [ "${BASH_REMATCH[3]}" -gt 0 ] ||
  fail "the payment item was not drawn where it was clicked: ${line#*finished: sold once; }"
ls "$shots"/game-pilot-payment-*-with.png > /dev/null 2>&1 || fail "no frame of the payment item was kept"
"$closer" Pellowick > "$work/closer.log" 2>&1 || fail "the close could not be sent: $(cat "$work/closer.log")"
ends_within sale 60
echo "PASS: the tip's runs hold no markup; the leaderboards and the coupon panel close by 关闭 and by Escape;" \
  "the first sale's payment item was clicked in view, unobscured and drawn: ${line#*finished: sold once; }"
