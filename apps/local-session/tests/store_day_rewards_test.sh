#!/usr/bin/env bash
# A store day with adverts and coupons and its restart: a host and one guest over 127.0.0.1, each with its own
# personal folder beside the host's saves, the guest's adverts played by pellowick-ad-sandbox (--pwk-rewards).
# The guest who opens the store watches two adverts through the earn button, earns two coupons and redeems them
# for promoted customers; the bots play the day to the summary and both end in day 2's preparation agreeing on
# the store and on the coupon profiles without resynchronising. Then a new host restores the checkpoint and a new
# guest rejoins with the same personal folder: the host's saved coupon profile, the guest's personal file and the
# store keep what the day left (two adverts watched, the coupons spent), and both agree again on day 2.
# The host also redeems a store-cash gift code of this run over pellowick-gift-service on 127.0.0.1 and claims it
# for the store: the cash is credited once on host and guest, the restored store holds its receipt and the
# account's record stays confirmed, and nothing is paid again after the restart.
set -uo pipefail
binary="$1"
sandbox="$2"
giftservice="$3"
work="$(mktemp -d)"
service=""
trap '[ -n "$service" ] && kill "$service" 2>/dev/null; rm -rf "$work"' EXIT
PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_GIFT_MAC_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY PELLOWICK_GIFT_MAC_KEY
code="RUN-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '{"codes":[{"code":"%s","activity_id":"store-cash-run","items":[{"name":"store_cash","number":1234}],"opens":0,"expires":0,"error":0}]}\n' \
  "$code" > "$work/codes.json"
"$giftservice" --codes "$work/codes.json" --ledger "$work/gift-ledger.json" --client-id pellowick-local \
  > "$work/gift.out" 2> "$work/gift.err" &
service=$!
for _ in $(seq 1 50); do grep -q "^listening " "$work/gift.out" && break; sleep 0.1; done
port="$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/gift.out")"
[ -n "$port" ] || { echo "FAIL: the gift service did not start"; cat "$work/gift.err"; exit 1; }
gifts=(--pwk-gift-service="127.0.0.1:$port" --pwk-gift-code="$code")
fail() { echo "FAIL: $1"; tail -n 20 "$work/err.log"; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }
agree() {
  local host guest key
  host="$(grep "^\[Session\] final host " "$work/$1")" || fail "no final line of the host"
  guest="$(grep "^\[Session\] final guest-1 " "$work/$1")" || fail "no final line of the guest"
  for key in day phase money prices lanes sales level; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] ||
      fail "host and guest disagree on $key: $(field "$key" "$host") / $(field "$key" "$guest")"
  done
  host="$(grep "^\[Session\] host rewards: " "$work/$1")" || fail "no rewards line of the host"
  guest="$(grep "^\[Session\] guest-1 rewards: " "$work/$1")" || fail "no rewards line of the guest"
  [ "$(field profiles "$host")" = "$(field profiles "$guest")" ] ||
    fail "host and guest disagree on the coupon profiles: $(field profiles "$host") / $(field profiles "$guest")"
  for id in host guest-1; do
    line="$(grep "^\[Session\] $id road: " "$work/$1")" || fail "no road line of $id"
    [ "$(field resyncs "$line")" = "0" ] || fail "$id resynchronised"
  done
}
# The gift: credited on host and guest as given ("credited=N/cents"), its receipt and confirmed record on the host.
gift() {
  local host guest
  host="$(grep "^\[Session\] host gifts: credited=" "$work/$1")" || fail "no gifts line of the host"
  guest="$(grep "^\[Session\] guest-1 gifts: credited=" "$work/$1")" || fail "no gifts line of the guest"
  [ "$(field credited "$host")" = "$2" ] || fail "$3: the host was credited $(field credited "$host") for gifts"
  [ "$(field credited "$guest")" = "$2" ] || fail "$3: the guest saw $(field credited "$guest") credited for gifts"
  [ "$(field receipts "$host")" = "1" ] || fail "$3: the store holds $(field receipts "$host") gift receipts"
  [ "$(field claimed "$host")" = "1" ] || fail "$3: the account confirmed $(field claimed "$host") gifts here"
  ! grep -q "领取记录存在冲突" "$work/$1" || fail "$3: the gift record fell into a conflict"
}
# The guest's coupons after the day: two adverts watched, the two coupons they earned spent.
spent() {
  local line
  line="$(grep "^\[Session\] guest-1 rewards: " "$work/$1")" || fail "no rewards line of the guest"
  [[ ",$(field profiles "$line")," == *,guest-1:0/2,* ]] || fail "$2: the guest's profile is $(field profiles "$line")"
  [ "$(field saved "$line")" = "0/2" ] || fail "$2: the guest's personal file holds $(field saved "$line")"
}

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=360 --pwk-save-dir="$work/saves" \
  --pwk-rewards --pwk-ad-sandbox="$sandbox" "${gifts[@]}" > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
for step in "advert 2 reserved" "coupon earned (2)" "redeemed for customers"; do
  grep -q "^\[Session\] guest-1 rewards: $step$" "$work/out.log" || fail "the rewards player did not report: $step"
done
grep -q "^\[Session\] guest-1 day 1 summary: " "$work/out.log" || fail "no summary of day 1"
agree out.log
spent out.log "day 1"
day1="$(grep "^\[Session\] final host " "$work/out.log")"
[ "$(field day "$day1")/$(field phase "$day1")" = "2/Preparation" ] || fail "day 1 did not end in day 2's preparation"
grep -q "checkpoint=yes" <<< "$day1" || fail "no checkpoint"
for step in "code sent" "claiming 1234.00 for this store" "金币已到账"; do
  grep -q "^\[Session\] host gifts: $step$" "$work/out.log" || fail "the host's gift player did not report: $step"
done
gift out.log 1/123400 "day 1"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=360 --pwk-save-dir="$work/saves" \
  --pwk-restore --pwk-ad-sandbox="$sandbox" "${gifts[@]}" > "$work/out2.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out2.log" | tail -n 30
[ "$status" -eq 0 ] || fail "the restored session exited with $status"
host2="$(grep "^\[Session\] final host " "$work/out2.log")" || fail "no final line of the restored host"
[[ "$(field restored "$host2")" =~ ^[1-9][0-9]*$ ]] || fail "the new host did not restore the checkpoint"
agree out2.log
spent out2.log "after the restart"
grep -q "^\[Session\] host gifts: the account holds 1 gift(s)$" "$work/out2.log" ||
  fail "the restored host did not find the account's gift"
! grep -q "gifts: claiming" "$work/out2.log" || fail "the gift was claimed again after the restart"
gift out2.log 0/0 "after the restart"
[ "$(field day "$host2")/$(field phase "$host2")" = "3/Preparation" ] || fail "day 2 did not end in day 3's preparation"
echo "PASS"
