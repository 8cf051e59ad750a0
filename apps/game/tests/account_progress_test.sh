#!/usr/bin/env bash
# One account's progress everywhere (run under xvfb-run, over a fresh data folder): pellowick-gift-service on
# 127.0.0.1 holds a code worth five advert coupons and a code worth store cash. From the lobby, as a player:
#  1. both codes redeemed in the lobby's settings panel (the gift pilot);
#  2. single player, store 1: the five coupons are in the store's personal progress; a first sale there earns
#     the player's manual checkout; the day's opening and the player's participation are in the analytics sink;
#  3. single player, store 1 again: the store cash is claimed on the settings panel's 礼物 tab and paid, once;
#  4. a room hosted by the same account (alone): the room's store holds that manual checkout (and the labour);
#  5. store 1 once more pays nothing more; a new store 2 is paid nothing and holds no record of the gift.
# The window says what its store holds ("the store holds cash=...; personal ...; gifts bound=N paid=M").
# Usage: account_progress_test.sh GAME GIFT_SERVICE
set -uo pipefail
game="$1"
giftservice="$2"
logs=(gift coupons cash single claim room again other)
FAIL_OUT_LINES=30
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset PELLOWICK_STANDIN_PORT PELLOWICK_GIFT_MAC_KEY_FILE PELLOWICK_ANALYTICS_KEY_FILE
# The installation's analytics key: a store's events carry its pseudonymous store id under it.
PELLOWICK_ANALYTICS_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_ANALYTICS_KEY
PELLOWICK_GIFT_MAC_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_GIFT_MAC_KEY
suffix="$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
coupons="COUPONS-$suffix"
cash="CASH-$suffix"
printf '{"codes":[{"code":"%s","activity_id":"account-coupons","items":[{"name":"ad_coupon","number":5}]},' "$coupons" \
  > "$work/codes.json"
printf '{"code":"%s","activity_id":"account-cash","items":[{"name":"store_cash","number":7777}]}]}\n' "$cash" \
  >> "$work/codes.json"
"$giftservice" --codes "$work/codes.json" --ledger "$work/gift-ledger.json" --client-id pellowick-desktop \
  > "$work/gift.out" 2> "$work/gift.err" &
pids[gift]=$!
wait_for "$work/gift.out" '^listening [0-9]+$' 10 || fail "the gift service did not start"
export PELLOWICK_GIFT_SERVICE_URL="http://127.0.0.1:$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/gift.out")"
holds='^pellowick-game: the store holds '
# The last "the store holds" line of NAME, without its prefix.
holding() { grep -E "$holds" "$work/$1.out" | tail -n 1 | sed -E "s/${holds}//"; }
field() { [[ "$1" =~ $2=([^ ;]+) ]] && echo "${BASH_REMATCH[1]}"; }  # line name

# 1. Both codes redeemed in the lobby.
for name in coupons cash; do
  code="$coupons"; [ "$name" = cash ] && code="$cash"
  PELLOWICK_LOBBY_PILOT_GIFT="$code" "$game" --pwk-profile=account > "$work/$name.out" 2> "$work/$name.err" &
  pids[$name]=$!
  wait_for "$work/$name.out" '^pellowick-game: lobby: pilot: the gift pilot is done$' 120 || fail "the $name code was not redeemed"
  kill -TERM "${pids[$name]}"
  ends_within "$name" 60
done
grep -q '^pellowick-game: lobby: gift: 广告券 ×5 已到账$' "$work/coupons.out" || fail "the coupons were not credited in the lobby"
echo "redeemed in the lobby: $(grep '^pellowick-game: lobby: gift: ' "$work/cash.out" | head -n 1)"

# 2. Single player: the lobby's coupons are in the store; a first sale earns there.
pilot='^pellowick-game: input pilot: '
"$game" --pwk-profile=account --pwk-lobby-pilot=1 --pwk-lobby-pilot-plan=first-sale > "$work/single.out" 2> "$work/single.err" &
pids[single]=$!
wait_for "$work/single.out" '^pellowick-game: the store plays as .* with the account.s personal file ' 120 ||
  fail "the single-player store did not play on the account's personal file"
wait_for "$work/single.out" "${holds}.* coupons=5 " 120 || fail "the lobby's coupons are not in the single-player store"
[[ "$(grep -E "$holds" "$work/single.out" | head -n 1)" =~ manual-checkout=no ]] ||
  fail "a new account's store already holds a manual checkout"
wait_for "$work/single.out" "${pilot}(finished: sold once; |step .* failed|the store went away)" 900 ||
  fail "the first sale did not come about in time"
failed="$(grep -E "${pilot}(step .* failed|the store went away)" "$work/single.out" | head -n 1)"
[ -z "$failed" ] || fail "the first sale stopped: ${failed#pellowick-game: input pilot: }"
wait_for "$work/single.out" "${holds}.* manual-checkout=yes" 60 || fail "the sale earned nothing in personal progress"
sleep 2
earned="$(holding single)"
kill -TERM "${pids[single]}"
ends_within single 90
labor="$(field "$earned" labor)"
echo "single player holds: $earned"
# Its store-day and participation events went to the stand-in's analytics sink, as a room's do, under the
# store's pseudonymous id (never the slot's own id).
sink="$XDG_DATA_HOME/pellowick/platform-standin/analytics.jsonl"
for name in store_day_opened player_participation; do
  grep -q "\"name\":\"#$name\"" "$sink" 2> /dev/null || fail "the single-player store sent no $name to the analytics sink"
done
stores="$(grep '"name":"#store_day_opened"' "$sink" | sed -n 's/.*"#store_id":"\([^"]*\)".*/\1/p' | sort -u)"
[[ "$stores" =~ ^[0-9a-f]{64}$ ]] || fail "the store's events do not carry one pseudonymous store id: $(echo "$stores" | tr '\n' ' ')"
! grep -q '"#store_id":"shop-' "$sink" || fail "the store's events carry the slot's own id"

# 3. Store 1 again: the store cash claimed on the 礼物 tab and paid there, once.
# How many times NAME's cash rose by the gift's amount from one "the store holds" line to the next.
gift_cents=777700
rises() {
  grep -E "$holds" "$work/$1.out" | sed -E "s/${holds}cash=(-?[0-9]+).*/\1/" |
    awk -v gift="$gift_cents" 'NR > 1 && $1 - last == gift { n++ } { last = $1 } END { print n + 0 }'
}
PELLOWICK_LEAVE_PILOT_CLAIM_GIFT=1 "$game" --pwk-profile=account --pwk-lobby-pilot=1 --pwk-lobby-pilot-leave=3 \
  > "$work/claim.out" 2> "$work/claim.err" &
pids[claim]=$!
wait_for "$work/claim.out" '^pellowick-game: leave pilot: (the store said: |.*giving up)' 150 ||
  fail "the store cash was not claimed"
grep -q '^pellowick-game: leave pilot: the store said: ' "$work/claim.out" ||
  fail "the claim did not come about: $(grep 'leave pilot: ' "$work/claim.out" | tail -n 1)"
wait_for "$work/claim.out" '^pellowick-game: lobby: back in the lobby$' 90 || fail "the store did not return to the lobby"
kill -TERM "${pids[claim]}"
ends_within claim 60
[ "$(rises claim)" -eq 1 ] || fail "store 1's cash rose by the gift $(rises claim) times on the claim"
[[ "$(holding claim)" =~ gifts\ bound=1\ paid=1$ ]] || fail "store 1's gift record: $(holding claim)"
echo "store 1 was paid the gift: $(holding claim)"

# 4. A room of the same account: its store holds what single player earned.
PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_ALONE=1 \
  PELLOWICK_ROOM_PILOT_PLAY=600 "$game" --pwk-profile=account > "$work/room.out" 2> "$work/room.err" &
pids[room]=$!
wait_for "$work/room.out" '^pellowick-game: room pilot: the store holds ' 180 || fail "the room's store was not shown"
in_room="$(grep '^pellowick-game: room pilot: the store holds ' "$work/room.out" | tail -n 1)"
[ "$(field "$in_room" labor)" = "$labor" ] || fail "the room holds labour $(field "$in_room" labor), single player earned $labor"
[[ "$in_room" =~ manual-checkout=yes ]] || fail "the room does not hold the manual checkout earned in single player"
echo "the room holds: ${in_room#pellowick-game: room pilot: the store holds }"
kill -TERM "${pids[room]}"
ends_within room 90

# 5. Paid once: store 1 again pays nothing more; a new store 2 is paid nothing and holds no record of it.
for name in again other; do
  slot=1; [ "$name" = other ] && slot=2
  "$game" --pwk-profile=account "--pwk-lobby-pilot=$slot" > "$work/$name.out" 2> "$work/$name.err" &
  pids[$name]=$!
  wait_for "$work/$name.out" "$holds" 120 || fail "store $slot was not shown"
  sleep 8  # longer than a gift payment's retries
  kill -TERM "${pids[$name]}"
  ends_within "$name" 90
done
[ "$(rises again)" -eq 0 ] || fail "store 1 was paid the gift again"
[[ "$(holding again)" =~ gifts\ bound=1\ paid=1$ ]] || fail "store 1's gift record changed: $(holding again)"
[ "$(rises other)" -eq 0 ] || fail "store 2 was paid the gift bound to store 1"
[[ "$(holding other)" =~ gifts\ bound=0\ paid=0$ ]] || fail "store 2 holds the gift of store 1: $(holding other)"
grep -q 'lobby: store 2 chosen: ' "$work/other.out" || fail "the lobby did not lead into store 2"
echo "PASS: the lobby's coupons were in single player, its earnings in the room, and the store cash paid once, in store 1 only"
