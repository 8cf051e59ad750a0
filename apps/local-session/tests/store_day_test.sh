#!/usr/bin/env bash
# One store day in store mode, then a restart: a host and one guest over 127.0.0.1 whose bots play the day. Day 1
# passes when the session says all finished the day and agree (exit 0), the host's customers walked on the store's
# navigation mesh and their motion reached the guest, at least 3 paid at the counter, the shelves hold fewer units on
# both processes, the settlement's paid customers and revenue equal the customer sales summary on both, and the host
# wrote its checkpoint. Then a new host restores that checkpoint from the same save directory and a new guest
# rejoins: both show day 2 in preparation with the money, prices and lane quantities the day ended with.
set -uo pipefail
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; tail -n 20 "$work/err.log"; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=200 --pwk-save-dir="$work/saves" \
  > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
for id in host guest-1; do
  line="$(grep "^\[Session\] final $id " "$work/out.log")" || fail "no final line of $id"
  paid="$(field paid "$line")"
  revenue="$(field revenue "$line")"
  sales="$(field sales "$line")"
  units="$(field units "$line")"
  [ "${paid:-0}" -ge 3 ] || fail "$id: fewer than 3 customers paid"
  [ "$sales" = "$paid/$revenue" ] || fail "$id: the settlement ($paid/$revenue) is not the sales summary ($sales)"
  [ "${units%/*}" -lt "${units#*/}" ] || fail "$id: the shelves hold as many units as they were stocked with ($units)"
  [ "$(field motion "$line")" -ge 1 ] || fail "$id: no customer motion went from the host to the guest"
done
day1="$(grep "^\[Session\] final host " "$work/out.log")"
grep -q "checkpoint=yes" <<< "$day1" || fail "no checkpoint"
[ "$(field walked "$day1")" -ge 3 ] || fail "the host's customers did not walk on the navigation mesh"
[ -n "$(ls -A "$work/saves")" ] || fail "the save directory is empty"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=60 --pwk-save-dir="$work/saves" \
  --pwk-restore > "$work/out2.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out2.log" | tail -n 12
[ "$status" -eq 0 ] || fail "the restored session exited with $status"
host2="$(grep "^\[Session\] final host " "$work/out2.log")" || fail "no final line of the restored host"
[[ "$(field restored "$host2")" =~ ^[1-9][0-9]*$ ]] || fail "the new host did not restore the checkpoint"
for id in host guest-1; do
  line="$(grep "^\[Session\] final $id " "$work/out2.log")" || fail "no final line of $id after the restart"
  [ "$(field day "$line")/$(field phase "$line")" = "2/Preparation" ] || fail "$id is not in day 2's preparation"
  for key in money prices lanes; do
    [ "$(field "$key" "$line")" = "$(field "$key" "$day1")" ] ||
      fail "$id after the restart: $key $(field "$key" "$line") is not $(field "$key" "$day1")"
  done
done
echo "PASS"
