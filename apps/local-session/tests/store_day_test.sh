#!/usr/bin/env bash
# One store day in store mode, then a restart: a host and one guest over 127.0.0.1 whose bots play the day. Day 1
# passes when the session says all finished the day and agree (exit 0), the host's customers walked on the store's
# navigation mesh and their motion reached the guest, at least 3 paid at the counter, the customers took units off
# the shelves on both processes (the restocker first stocks the starter boxes), the settlement's paid customers and
# revenue equal the customer sales summary on both, the host saved its checkpoint as it played (every 15 s and as
# the day moved on, sealed with the test's keys) and nobody complained about outlines (a headless process draws
# none and says nothing about them). Then a new host restores
# that checkpoint from the same save directory and a new guest rejoins: both find day 2 in preparation with the
# money, prices and lane quantities day 1 ended with, the bots open and play day 2, and both end in day 3's
# preparation, agreeing, with the restored host's checkpoints written as it played.
set -uo pipefail
binary="$1"
source "$(dirname "${BASH_SOURCE[0]}")/store_day_common.sh"
no_highlight_errors() {
  if grep -F "[Highlight]" "$work/$1" "$work/err.log" > "$work/highlight.log"; then
    head -n 3 "$work/highlight.log"
    fail "a headless process complained about outlines it cannot draw"
  fi
}

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=360 --pwk-save-dir="$work/saves" \
  --pwk-special-event=special.halloween --pwk-early-order --pwk-curbside > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
for id in host guest-1; do
  line="$(grep "^\[Session\] final $id " "$work/out.log")" || fail "no final line of $id"
  paid="$(field paid "$line")"
  revenue="$(field revenue "$line")"
  sales="$(field sales "$line")"
  sold="$(sed -n "s/^\[Session\] $id day 1 summary: .* checkouts, \([0-9]*\) units.*/\1/p" "$work/out.log")"
  [ "${paid:-0}" -ge 3 ] || fail "$id: fewer than 3 customers paid"
  [ "$sales" = "$paid/$revenue" ] || fail "$id: the settlement ($paid/$revenue) is not the sales summary ($sales)"
  [ "${sold:-0}" -ge "$paid" ] || fail "$id: the customers took ${sold:-no} units off the shelves"
  [ "$(field motion "$line")" -ge 1 ] || fail "$id: no customer motion went from the host to the guest"
done
day1="$(grep "^\[Session\] final host " "$work/out.log")"
grep -q "checkpoint=yes" <<< "$day1" || fail "no checkpoint"
[ "$(field walked "$day1")" -ge 3 ] || fail "the host's customers did not walk on the navigation mesh"
# A 60 s day: the interval alone saves at least four times, and the opening, closing and next day each once.
saves="$(grep -c '^\[Session\] host: checkpoint saved' "$work/out.log")"
[ "$saves" -ge 5 ] || fail "the host saved only $saves times while it played"
[ "$(head -c 8 "$work/saves/store-1.save")" = "SAVEPROT" ] || fail "the checkpoint is not sealed"
no_highlight_errors out.log
# The road: both drew the lane cars and every box came on a truck (none after the fleet's grace time; on day 1 the
# orderer's early box), nobody resynchronised, and the special event the host's player started ran on both and
# ended with the same tips.
road() {
  for id in host guest-1; do
    line="$(grep "^\[Session\] $id road: " "$work/$1")" || fail "no road line of $id"
    [ "$(field car-frames "$line")" -ge 1 ] || fail "$id drew no lane cars"
    [ "$(field resyncs "$line")" = "0" ] || fail "$id resynchronised"
  done
  if grep -F "without a truck" "$work/$1" "$work/err.log" > "$work/trucks.log"; then
    head -n 3 "$work/trucks.log"
    fail "boxes were handed out without a truck"
  fi
}
road out.log
for id in host guest-1; do
  [ "$(field trucks "$(grep "^\[Session\] $id road: " "$work/out.log")")" -ge 1 ] ||
    fail "$id drew no delivery truck bringing the day's early order"
done
for id in host guest-1; do
  grep -q "^\[Session\] $id special event special.halloween (special-1) on day 1$" "$work/out.log" ||
    fail "$id saw no special event on day 1"
done
host_tips="$(sed -n 's/^\[Session\] host special event special-1 ended, tips \(.*\)$/\1/p' "$work/out.log")"
guest_tips="$(sed -n 's/^\[Session\] guest-1 special event special-1 ended, tips \(.*\)$/\1/p' "$work/out.log")"
[ -n "$host_tips" ] && [ "$host_tips" = "$guest_tips" ] || fail "the event's tips: host ${host_tips:-none}, guest ${guest_tips:-none}"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=360 --pwk-save-dir="$work/saves" \
  --pwk-restore --pwk-curbside > "$work/out2.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out2.log" | tail -n 30
[ "$status" -eq 0 ] || fail "the restored session exited with $status"
host2="$(grep "^\[Session\] final host " "$work/out2.log")" || fail "no final line of the restored host"
[[ "$(field restored "$host2")" =~ ^[1-9][0-9]*$ ]] || fail "the new host did not restore the checkpoint"
grep -q "checkpoint=yes" <<< "$host2" || fail "the restored host wrote no checkpoint"
for id in host guest-1; do
  start="$(grep "^\[Session\] $id playing in " "$work/out2.log" | head -n 1)" ||
    fail "$id did not play after the restart"
  [ "$(field day "$start")/$(field phase "$start")" = "2/Preparation" ] || fail "$id did not find day 2's preparation"
  for key in money prices lanes; do
    [ "$(field "$key" "$start")" = "$(field "$key" "$day1")" ] ||
      fail "$id after the restart: $key $(field "$key" "$start") is not $(field "$key" "$day1")"
  done
  line="$(grep "^\[Session\] final $id " "$work/out2.log")" || fail "no final line of $id after the restart"
  [ "$(field day "$line")/$(field phase "$line")" = "3/Preparation" ] || fail "$id did not play day 2 to day 3"
done
guest2="$(grep "^\[Session\] final guest-1 " "$work/out2.log")"
for key in day money prices lanes sales; do
  [ "$(field "$key" "$host2")" = "$(field "$key" "$guest2")" ] || fail "host and guest disagree on $key after day 2"
done
[ "$(field paid "$host2")" -ge 1 ] || fail "nobody paid on day 2"
# Day 2 brought a curbside car (--pwk-curbside): host and guest saw the same order to its end.
car_host="$(sed -n 's/^\[Session\] host curbside: //p' "$work/out2.log")"
car_guest="$(sed -n 's/^\[Session\] guest-1 curbside: //p' "$work/out2.log")"
[ "$(field serial " $car_host")" -ge 1 ] 2>/dev/null || fail "no curbside car came on day 2 (${car_host:-no line})"
[ "$car_host" = "$car_guest" ] || fail "host and guest disagree on the curbside order: $car_host / $car_guest"
no_highlight_errors out2.log
road out2.log
echo "PASS"
