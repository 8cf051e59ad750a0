#!/usr/bin/env bash
# The store's activities as a new player meets them (run under xvfb-run): from the lobby (sign in, single player, a
# new slot, the default content, the boss's call answered) the input pilot's activities plan walks up to the radio
# on its table, presses E at it and finds the radio panel open (Escape closes it); opens the day, earns advert
# coupons on the coupon welfare page, plays the claw machine (open on day 1 with --pwk-activities) until a prize is
# paid, buying a missed grab again with the result card's coupon retry, and finds the outfit owned in its personal
# progress; builds a begging stall on the street in construction mode, sits at it with E until a passer-by's
# donation shows in its bowl, writes its sign in the seat HUD (the stall shows it) and stands up; takes a pack of
# flyers from the rack with E and hands a flyer to a passer-by on the street with E; opens the wardrobe with E and
# puts on the outfit it won (its body's frame compared with the one before); then turns round on the pavement and
# finds the storefront's sign showing the chosen slot's name. Each is kept as a screenshot in ARTIFACTS; the window
# is then closed with its close button. The data folder (profiles, the account's personal progress, the platform
# stand-in's state) is the run's own, so every run starts as a new player.
# Usage: activities_test.sh GAME WINDOW_CLOSER ARTIFACTS
set -uo pipefail
game="$1"
closer="$2"
artifacts="$3"
here="$(dirname "${BASH_SOURCE[0]}")"
logs=(activities)
FAIL_OUT_LINES=40
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$here/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
rm -rf "$artifacts"
mkdir -p "$artifacts"
pilot='^pellowick-game: input pilot: '
"$game" --pwk-profile=activities --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=activities --pwk-activities \
  --pwk-input-pilot-screenshots="$artifacts" > "$work/activities.out" 2> "$work/activities.err" &
pids[activities]=$!
wait_for "$work/activities.out" "${pilot}(finished: activities: |step .* failed|the store went away)" 600 ||
  fail "the activities did not come about in time"
failed="$(grep -a -E "${pilot}(step .* failed|the store went away)" "$work/activities.out" | head -n 1)"
[ -z "$failed" ] || fail "the activities stopped: ${failed#pellowick-game: input pilot: }"
# The store slot the lobby chose names the store; a window that went straight into its profile's store (no
# lobby line) has the store's own name on the sign, which the pilot compared with the replicated one.
chosen="$(grep -a -m 1 'lobby: store 1 chosen: ' "$work/activities.out" | sed 's/.*lobby: store 1 chosen: //')"
line="$(grep -a -E "${pilot}finished: activities: " "$work/activities.out" | head -n 1)"
grep -q 'radio open; ' <<< "$line" || fail "the radio panel did not open: $line"
grep -qE 'claw prize [^ ;]+ paid after [0-9]+ tries; ' <<< "$line" || fail "the claw paid no prize: $line"
grep -q 'seated at the stall; ' <<< "$line" || fail "the player did not sit at the begging stall: $line"
grep -qE 'donation [0-9]+ cents; ' <<< "$line" || fail "no passer-by donated at the stall: $line"
grep -q 'sign 东山再起; ' <<< "$line" || fail "the stall's sign was not written: $line"
grep -q 'flyer handed to [^ ;]*; ' <<< "$line" || fail "no flyer was handed to a passer-by: $line"
grep -q 'wardrobe open; ' <<< "$line" || fail "the wardrobe panel did not open: $line"
# The outfit the claw paid is put on and shows on the player's body.
prize="$(sed -E 's/.*claw prize ([^ ;]+) paid.*/\1/' <<< "$line")"
grep -qF "outfit ${prize} equipped; " <<< "$line" || fail "the claw's outfit ${prize} was not put on: $line"
grep -qF "outfit ${prize} seen; " <<< "$line" || fail "the outfit put on does not show on the body: $line"
grep -qE 'storefront [^;]+; ' <<< "$line" || fail "the storefront's sign does not show the store's name: $line"
if [ -n "$chosen" ]; then
  grep -qF "storefront ${chosen}; " <<< "$line" || fail "the storefront does not show the slot's name '${chosen}': $line"
fi
for shot in radio-open coupons-welfare claw-prize stall-seated stall-donation stall-sign flyer-handed wardrobe-open storefront; do
  for _ in $(seq 1 100); do
    compgen -G "$artifacts/*-$shot.png" > /dev/null && break
    sleep 0.1
  done
  compgen -G "$artifacts/*-$shot.png" > /dev/null || fail "no screenshot of $shot in $artifacts"
done
"$closer" Pellowick > "$work/closer.log" 2>&1 || fail "the close could not be sent: $(cat "$work/closer.log")"
ends_within activities 60
echo "PASS: ${line#*finished: }"
