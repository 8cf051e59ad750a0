#!/usr/bin/env bash
# A gift code redeemed in the lobby's window (run under xvfb-run, over a fresh data folder): pellowick-gift-service
# runs on 127.0.0.1 under a fresh key with one code worth five advert coupons; the game, given the service's
# address and the same key, signs in, opens the settings panel from the lobby's 设置 button, types the code and
# presses 兑换: the gift service's text says the coupons arrived. The same code pressed again credits nothing.
# A gift service address off this machine is refused with a log line.
# Usage: lobby_gift_code_test.sh GAME GIFT_SERVICE
set -uo pipefail
game="$1"
giftservice="$2"
logs=(game gift)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset PELLOWICK_STANDIN_PORT PELLOWICK_GIFT_MAC_KEY_FILE
PELLOWICK_GIFT_MAC_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_GIFT_MAC_KEY
code="LOBBY-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '{"codes":[{"code":"%s","activity_id":"lobby-coupons","items":[{"name":"ad_coupon","number":5}]}]}\n' \
  "$code" > "$work/codes.json"
"$giftservice" --codes "$work/codes.json" --ledger "$work/gift-ledger.json" --client-id pellowick-desktop \
  > "$work/gift.out" 2> "$work/gift.err" &
pids[gift]=$!
wait_for "$work/gift.out" '^listening [0-9]+$' 10 || fail "the gift service did not start"
port="$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/gift.out")"

PELLOWICK_GIFT_SERVICE_URL="http://127.0.0.1:$port" PELLOWICK_LOBBY_PILOT_GIFT="$code" \
  "$game" --pwk-profile=gift-test > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: lobby: pilot: the gift pilot is done$' 120 || fail "the gift pilot did not finish"
grep -q '^pellowick-game: lobby: the settings panel opens$' "$work/game.out" || fail "the settings panel did not open"
[ "$(count "$work/game.out" '^pellowick-game: lobby: pilot: pressed 兑换$')" -eq 2 ] || fail "兑换 was not pressed twice"
credited="$(count "$work/game.out" '^pellowick-game: lobby: gift: 广告券 ×5 已到账$')"
[ "$credited" -eq 1 ] || fail "the coupons were credited $credited times"
last="$(grep '^pellowick-game: lobby: gift: ' "$work/game.out" | tail -n 1)"
[ "$last" != 'pellowick-game: lobby: gift: 广告券 ×5 已到账' ] || fail "the second redemption said nothing of its own"
kill -TERM "${pids[game]}"
ends_within game 60
echo "PASS: the code credited once in the lobby (${last#pellowick-game: lobby: gift: })"

# An address off this machine is refused; the lobby still comes up.
PELLOWICK_GIFT_SERVICE_URL="http://gifts.example:$port" \
  "$game" --pwk-profile=gift-test --pwk-frames=120 > "$work/game.out" 2> "$work/game.err"
grep -q "^pellowick-game: PELLOWICK_GIFT_SERVICE_URL refused (the host must be 127.0.0.1 or localhost)" "$work/game.err" ||
  fail "the remote gift service address was not refused"
grep -q '^pellowick-game: lobby: the lobby view is shown$' "$work/game.out" || fail "no lobby after the refusal"
echo "PASS: a remote gift service address is refused"
