#!/usr/bin/env bash
# What a new player's first hour shows, asserted (run under xvfb-run): a new store's tip drawn from its style
# tags, its laid-out runs holding no markup (the room's store screenshot case), and every panel closing, the
# leaderboards in the lobby and the store's coupon panel, each by its 关闭 and by Escape (the lobby's panels mode).
# Usage: first_hour_screens_test.sh GAME_TESTS GAME
set -uo pipefail
tests="$1"
game="$2"
here="$(dirname "${BASH_SOURCE[0]}")"
out="$(PWK_DISPLAY_TESTS=1 "$tests" \
  --gtest_filter=GameRoomStoreScreenshot.ANewStoresRingingPhoneIsOnTheHudAndATipsMarkupIsDrawnAsItsText 2>&1)"
status=$?
echo "$out" | tail -n 20
[ "$status" -eq 0 ] || { echo "FAIL: the new store's tip or phone line"; exit 1; }
grep -q '^\[  PASSED  \] 1 test' <<< "$out" || { echo "FAIL: the tip's case did not run"; exit 1; }
bash "$here/lobby_test.sh" "$game" panels || { echo "FAIL: a panel did not close"; exit 1; }
echo "PASS: the tip's runs hold no markup; the leaderboards and the coupon panel close by 关闭 and by Escape"
