#!/usr/bin/env bash
# The store's activities through a day and its restart: a new store at level 6 with the business tree's first
# handcart, the claw machine open and litter from day 1 (--pwk-activities), a host and one guest over 127.0.0.1.
# The host's player chats, switches the radio, hires a guard and pets its dog, switches the starter drone on, plays a
# claw round, orders boxes the drone flies to the rack, knocks a customer down and sweeps litter (when any lies) with the broom, and
# grabs, loads and parks the handcart, while the guest's bots play the day to the summary. Both devices saw every
# activity alike, agree on the store and never resynchronised. Then a new host restores the checkpoint and a new
# guest rejoins: the activities happen again on day 2 in the restored store, and both agree again.
set -uo pipefail
binary="$1"
source "$(dirname "${BASH_SOURCE[0]}")/store_day_common.sh"
# Host and guest agree on the store and on what they saw of the activities, and neither resynchronised.
seen_alike() {
  local host guest key
  agree "$1" day phase money prices lanes sales level staff
  host="$(grep "^\[Session\] host activities: drone=" "$work/$1")" || fail "no activities line of the host"
  guest="$(grep "^\[Session\] guest-1 activities: drone=" "$work/$1")" || fail "no activities line of the guest"
  for key in drone carried pets litter knockdowns claw cart radio switches chat; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] ||
      fail "host and guest saw $key differently: $(field "$key" "$host") / $(field "$key" "$guest")"
  done
}
# Every activity happened in the run (the guest's line, checked equal to the host's).
happened() {
  local seen cart litter
  seen="$(grep "^\[Session\] guest-1 activities: drone=" "$work/$2")"
  [ "$(field drone "$seen")" = "on" ] || fail "$1: the drone is $(field drone "$seen")"
  for key in carried pets knockdowns claw switches chat; do
    [ "$(field "$key" "$seen")" -ge 1 ] || fail "$1: no $key seen ($seen)"
  done
  # Litter is not checked: the store's onboarding holds a new store's first natural litter back until its turn, so
  # a run may see none (when it does, host and guest agree on it above).
  IFS=/ read -r grabs parks boxes <<< "$(field cart "$seen")"
  [ "$grabs" -ge 1 ] && [ "$parks" -ge 1 ] && [ "$boxes" -ge 1 ] || fail "$1: the handcart $(field cart "$seen")"
  grep -q "^\[Session\] guest-1 chat from host: " "$work/$2" || fail "$1: the guest saw no chat line of the host"
}

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=400 --pwk-save-dir="$work/saves" \
  --pwk-activities > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | grep "activities\|final\|summary\|road" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
grep -q "^\[Session\] guest-1 day 1 summary: " "$work/out.log" || fail "no summary of day 1"
seen_alike out.log
happened "day 1" out.log
day1="$(grep "^\[Session\] final host " "$work/out.log")"
[ "$(field day "$day1")/$(field phase "$day1")" = "2/Preparation" ] || fail "day 1 did not end in day 2's preparation"
grep -q "checkpoint=yes" <<< "$day1" || fail "no checkpoint"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=400 --pwk-save-dir="$work/saves" \
  --pwk-restore --pwk-activities > "$work/out2.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out2.log" | grep "activities\|final\|summary\|road" | tail -n 30
[ "$status" -eq 0 ] || fail "the restored session exited with $status"
host2="$(grep "^\[Session\] final host " "$work/out2.log")" || fail "no final line of the restored host"
[[ "$(field restored "$host2")" =~ ^[1-9][0-9]*$ ]] || fail "the new host did not restore the checkpoint"
for id in host guest-1; do
  start="$(grep "^\[Session\] $id playing in " "$work/out2.log" | head -n 1)" ||
    fail "$id did not play after the restart"
  for key in day phase money level staff; do
    [ "$(field "$key" "$start")" = "$(field "$key" "$day1")" ] ||
      fail "$id after the restart: $key $(field "$key" "$start") is not $(field "$key" "$day1")"
  done
done
grep -q "^\[Session\] host activities: the guard .* works here$" "$work/out2.log" ||
  fail "the restored store lost its guard"
seen_alike out2.log
happened "day 2" out2.log
[ "$(field day "$host2")/$(field phase "$host2")" = "3/Preparation" ] || fail "day 2 did not end in day 3's preparation"
echo "PASS"
