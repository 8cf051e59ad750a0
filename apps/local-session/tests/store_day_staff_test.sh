#!/usr/bin/env bash
# A staffed store's day and its restart: a new store opening at store level 6 with automatic purchasing unlocked
# (--pwk-staff), a host and one guest over 127.0.0.1. The guest who opens the store manages it first: it buys a
# licence, hires a cashier and a restocker and turns automatic purchasing on, then the bots play the day to the
# summary; the boxes its restocker carries go onto the staff rack, from where the hired restocker stocks them. Both
# end in day 2's preparation agreeing on the store (money, prices, lanes, sales, level, licences,
# employees, purchasing) without resynchronising. Then a new host restores the checkpoint and a new guest
# rejoins: both find the licence, the two employees and purchasing on as day 1 left them, play day 2 and agree.
set -uo pipefail
binary="$1"
source "$(dirname "${BASH_SOURCE[0]}")/store_day_common.sh"
staffed() {
  [ "$(field staff "$2")" = "2" ] || fail "$1: $(field staff "$2") employees, not 2"
  [ "$(field autopurchase "$2")" = "on" ] || fail "$1: automatic purchasing $(field autopurchase "$2")"
  [[ ",$(field licences "$2")," == *,license.snacks,* ]] || fail "$1: no snacks licence ($(field licences "$2"))"
  [ "$(field level "$2")" -ge 6 ] || fail "$1: store level $(field level "$2")"
}

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=420 --pwk-save-dir="$work/saves" \
  --pwk-staff > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
for step in "license.snacks owned" "hired a cashier" "hired a restocker" "automatic purchasing on"; do
  grep -q "^\[Session\] guest-1 manager: $step$" "$work/out.log" || fail "the manager did not report: $step"
done
grep -q "^\[Session\] guest-1 day 1 summary: " "$work/out.log" || fail "no summary of day 1"
agree out.log day phase money prices lanes sales level licences staff autopurchase
day1="$(grep "^\[Session\] final host " "$work/out.log")"
[ "$(field day "$day1")/$(field phase "$day1")" = "2/Preparation" ] || fail "day 1 did not end in day 2's preparation"
staffed "day 1" "$day1"
# The guest's restocker put the boxes on the staff rack once the store had its restocker, who stocked from there.
grep -q "^\[Session\] guest-1 restocker: box .* onto the staff rack's " "$work/out.log" ||
  fail "no box went onto the staff rack"
[ "$(field staffstocked "$day1")" -gt 0 ] || fail "day 1: the employees stocked nothing"
grep -q "checkpoint=yes" <<< "$day1" || fail "no checkpoint"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=420 --pwk-save-dir="$work/saves" \
  --pwk-restore > "$work/out2.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out2.log" | tail -n 30
[ "$status" -eq 0 ] || fail "the restored session exited with $status"
host2="$(grep "^\[Session\] final host " "$work/out2.log")" || fail "no final line of the restored host"
[[ "$(field restored "$host2")" =~ ^[1-9][0-9]*$ ]] || fail "the new host did not restore the checkpoint"
for id in host guest-1; do
  start="$(grep "^\[Session\] $id playing in " "$work/out2.log" | head -n 1)" ||
    fail "$id did not play after the restart"
  for key in day phase money level licences staff autopurchase; do
    [ "$(field "$key" "$start")" = "$(field "$key" "$day1")" ] ||
      fail "$id after the restart: $key $(field "$key" "$start") is not $(field "$key" "$day1")"
  done
done
agree out2.log day phase money prices lanes sales level licences staff autopurchase
[ "$(field day "$host2")/$(field phase "$host2")" = "3/Preparation" ] || fail "day 2 did not end in day 3's preparation"
staffed "day 2" "$host2"
echo "PASS"
