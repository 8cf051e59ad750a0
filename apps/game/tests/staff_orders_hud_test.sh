#!/usr/bin/env bash
# The business tree, discounted carts and the HUD's lines as a player meets them in a prepared store (run under
# xvfb-run): from the lobby (sign in, single player, a new slot, the default content, the boss's call answered) into
# a store started at level 3 with the tree open (--pwk-prepared-store=business) on the supplier's sale
# (--pwk-special-event=special.supplier-sale, a 60 s day: --pwk-lobby-day-seconds; --pwk-day-seconds would start a
# store of its own without the lobby, whose window ends with its pilot before the close), the input pilot's
# staff-orders-hud plan walks up to the business board, presses E until the tree fills the screen, clicks the
# tree's root and the first purchase discount on the board with their accept buttons until the host has unlocked
# each, leaves with 离开, then orders a box of cola on the tablet, which the host accepts at the discounted price;
# opens the day, sees the sale's badge on the HUD, takes flyers and sees the HUD's held line and coupon balance,
# sees the first cola come by a delivery truck drawn on the street, orders cola again, which the host takes at the
# sale's price with the discount, opens the coupon welfare page from the automatic purchase's unlock on the stock
# page and sees tomorrow's forecast on the day's summary. On day 2 it earns a coupon with the welfare page's advert,
# seen covering the window before the coupon comes;
# on day 3 it puts the shelf's cola on sale with the pricing gun, buys the tree's experience boost with the coupon on
# the welfare page, opens the day and sees the HUD's timed effect with the boost's time, and, once a car waits at
# the kerb (cars come from day 3), sees the curbside order panel on the screen with the order's status, countdown
# and reward. Each is kept as a screenshot in ARTIFACTS; the window is then closed with its close button.
# Usage: staff_orders_hud_test.sh GAME WINDOW_CLOSER ARTIFACTS
set -uo pipefail
game="$1"
closer="$2"
artifacts="$3"
here="$(dirname "${BASH_SOURCE[0]}")"
logs=(staff)
FAIL_OUT_LINES=40
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$here/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
rm -rf "$artifacts"
mkdir -p "$artifacts"
pilot='^pellowick-game: input pilot: '
"$game" --pwk-profile=staff-orders --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=staff-orders-hud \
  --pwk-prepared-store=business --pwk-special-event=special.supplier-sale --pwk-lobby-day-seconds=60 \
  --pwk-input-pilot-screenshots="$artifacts" \
  > "$work/staff.out" 2> "$work/staff.err" &
pids[staff]=$!
wait_for "$work/staff.out" "${pilot}(finished: staff-orders-hud: |step .* failed|the store went away)" 900 ||
  fail "the board and the order did not come about in time"
failed="$(grep -a -E "${pilot}(step .* failed|the store went away)" "$work/staff.out" | head -n 1)"
[ -z "$failed" ] || fail "the plan stopped: ${failed#pellowick-game: input pilot: }"
line="$(grep -a -E "${pilot}finished: staff-orders-hud: " "$work/staff.out" | head -n 1)"
for seen in 'board open; ' 'tree.root unlocked; ' 'tree.procurement.1 unlocked; ' 'board left; ' \
  'event badge 供应商促销; ' 'hud 传单 ×[1-9][0-9]*, 优惠券 [0-9,]+; ' 'ordered on sale order\.[0-9]+ for [0-9]+; ' \
  'welfare open; ' 'forecast [^;]+; ' 'boost bought; ' 'timed effect [^;]* [0-9]+:[0-5][0-9]; ' \
  'curbside panel 前往汽车接单 [0-9]+:[0-5][0-9] ¥[0-9.]+; ' 'ordered [^ ]'; do
  grep -qE "$seen" <<< "$line" || fail "missing '$seen': $line"
done
for shot in board-open unlocked-tree.root unlocked-tree.procurement.1 ordered event-badge hud-flyers-coupons \
  delivery-truck cola-delivered ordered-on-sale welfare-open forecast advert boost-bought timed-effect curbside-panel; do
  for _ in $(seq 1 100); do
    compgen -G "$artifacts/*-$shot.png" > /dev/null && break
    sleep 0.1
  done
  compgen -G "$artifacts/*-$shot.png" > /dev/null || fail "no screenshot of $shot in $artifacts"
done
"$closer" Pellowick > "$work/closer.log" 2>&1 || fail "the close could not be sent: $(cat "$work/closer.log")"
ends_within staff 60
echo "PASS: ${line#*finished: }"
