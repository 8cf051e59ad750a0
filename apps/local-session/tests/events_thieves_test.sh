#!/usr/bin/env bash
# Random events and thieves over several store days of a new store with the packaged tables: a host and one guest
# over 127.0.0.1, 90 s days (every event time keeps its share of the shorter day; a restored store keeps the event
# times of the day length it was saved with, so every part plays the same; the thief night's last wave still comes
# after the traffic refresh that follows its start). Days 1 to 3 plan no thief (the thief's
# first arrival day is 4). On day 4 the store still waits for its first thief, so the day brings one of its own: it
# enters the host's plan as an event arrival, comes in on both processes, takes what it aims for and leaves unpaid
# with its loot booked as lost (or, finding nothing, leaves empty-handed), seen alike on both. Then a new host
# restores the checkpoint and plays day 5; the host's player starts the thief night, and when the store's own
# schedule brought another special event on day 5, a second restore plays day 6 for it. That day's plan gets the
# special event's thief waves at their wave times (those after the start's traffic refresh), and the thieves come
# and settle on both. Host and guest agree on the store after each part without resynchronising.
set -uo pipefail
binary="$1"
source "$(dirname "${BASH_SOURCE[0]}")/store_day_common.sh"
# The thieves of day $2 in log $1, each seen coming and leaving alike on both processes and settled as a thief
# settles: unpaid with its loot lost and the theft booked, caught with its loot returned, or empty-handed. Prints
# how many came; run in a command substitution, so a failure prints its reason and the caller stops with it.
# A leave line ends with the store's lost units and forced exits as each process counted them on the frame it saw
# the thief go: two thieves leaving close together can be seen in other frames on the guest, so only the thief's
# own part of the line is compared (the store's totals are compared once the day is over).
thieves() {
  local log="$work/$1" day="$2" ids id came left guest outcome stolen
  ids="$(sed -n "s/^\[Session\] host thief \([^ ]*\) came on day $day .*/\1/p" "$log" | sort -u)"
  for id in $ids; do
    came="$(grep "^\[Session\] guest-1 thief $id came on day $day " "$log")" || fail "the guest did not see $id come"
    left="$(grep "^\[Session\] host thief $id left on day " "$log" | sed 's/^\[Session\] host //')" ||
      fail "thief $id never left the host's store"
    guest="$(grep "^\[Session\] guest-1 thief $id left on day " "$log" | sed 's/^\[Session\] guest-1 //')" ||
      fail "the guest did not see $id leave"
    [ "${guest%% lost=*}" = "${left%% lost=*}" ] || fail "host and guest saw $id leave differently: $left / $guest"
    outcome="$(sed -n 's/.*: \([a-z-]*\) stolen=.*/\1/p' <<< "$left")"
    stolen="$(field stolen "$left")"
    case "$outcome" in
      unpaid-exit)
        [ "$(field theft "$left")" = "yes" ] || fail "$id left unpaid without a theft: $left"
        [ "$stolen" -ge 1 ] || fail "$id left unpaid with nothing: $left"
        [ "$(field lost "$left")" -ge "$stolen" ] || fail "$id's loot is not booked as lost: $left"
        [ "$(field forced "$left")" -ge 1 ] || fail "$id is not counted as a forced exit: $left"
        ;;
      caught) [ "$(field theft "$left")" = "no" ] || fail "$id was caught but booked as a theft: $left" ;;
      nothing-to-take) [ "$stolen" -eq 0 ] || fail "$id took goods but left as finding nothing: $left" ;;
      *) fail "$id left as no thief leaves: $left" ;;
    esac
  done
  wc -w <<< "$ids"
}

day_seconds=90
"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-day-seconds=$day_seconds --pwk-days=4 \
  --pwk-seconds=1500 --pwk-save-dir="$work/saves" > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | grep -E "thief|event arrivals|final|summary" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
agree out.log day phase money prices lanes sales
final="$(grep "^\[Session\] final host " "$work/out.log")"
[ "$(field day "$final")/$(field phase "$final")" = "5/Preparation" ] || fail "four days did not end in day 5's preparation"
grep -q "^\[Session\] host: day [1-3] event arrivals: event" "$work/out.log" && fail "an event arrival before day 4"
grep -q "^\[Session\] [a-z0-9-]* thief .* came on day [1-3] " "$work/out.log" && fail "a thief before day 4"
# The first thief: the store's own, planned into day 4 and come in.
grep -q "^\[Session\] host: day 4 event arrivals: .*event\.thief#" "$work/out.log" ||
  fail "day 4's plan got no thief"
first="$(thieves out.log 4)" || { echo "$first"; exit 1; }
[ "$first" -ge 1 ] || fail "no thief came on day 4"

# One restored day with the thief night started by the host's player, ending in day $2's preparation; its log
# goes to $1, and `night` is the day the host saw the thief night on (empty if none).
night_day() {
  "$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-day-seconds=$day_seconds --pwk-days=1 \
    --pwk-seconds=600 --pwk-save-dir="$work/saves" --pwk-restore --pwk-special-event=special.thief-night \
    > "$work/$1" 2> "$work/err.log"
  status=$?
  grep -v "applied revision" "$work/$1" | grep -E "thief|event arrivals|special event|final" | tail -n 40
  [ "$status" -eq 0 ] || fail "the restored session exited with $status"
  agree "$1" day phase money prices lanes sales
  final="$(grep "^\[Session\] final host " "$work/$1")"
  [ "$(field day "$final")/$(field phase "$final")" = "$2/Preparation" ] ||
    fail "the restored day did not end in day $2's preparation"
  night="$(sed -n 's/^\[Session\] host special event special\.thief-night (.*) on day \([0-9]*\)$/\1/p' "$work/$1" |
    head -n 1)"
  log="$1"
}
night_day out2.log 6
if [ "$night" != 5 ]; then
  grep -q "^\[Session\] host special event .* on day 5$" "$work/out2.log" ||
    fail "the thief night did not come on day 5 though day 5 had no special event of its own"
  night_day out3.log 7
  [ "$night" = 6 ] || fail "the host did not see the thief night on day 6"
fi
grep -q "^\[Session\] guest-1 special event special.thief-night (.*) on day $night$" "$work/$log" ||
  fail "the guest did not see the thief night on day $night"
# The waves: the packaged tables' three waves of two, 60 s apart from 60 s and members 5 s apart in their 480 s
# day, each time keeping its share of the day (rounded down as the host scales them). Those after the traffic
# refresh that follows the start (30 s) are planned, and no other event arrival after it (the arrivals before it
# stay as the day's own plan had them).
wave_times=" "
for wave in 0 1 2; do
  for member in 0 1; do
    wave_times+="$(( 60000 * day_seconds / 480 * (wave + 1) + 5000 * day_seconds / 480 * member )) "
  done
done
plan="$(grep "^\[Session\] host: day $night event arrivals: " "$work/$log" | tail -n 1 | sed 's/.*arrivals: //')"
waves=0
for entry in ${plan//,/ }; do
  [ "$entry" = "-" ] && continue
  time="${entry##*@}"
  if [ "$time" -gt 30000 ] && [[ "$wave_times" == *" $time "* ]]; then
    waves=$((waves + 1))
  else
    [ "$time" -le 30000 ] || fail "day $night plans an event arrival off the waves ($wave_times): $entry ($plan)"
  fi
done
[ "$waves" -ge 2 ] || fail "day $night's plan has $waves thieves of the waves ($plan)"
came="$(thieves "$log" "$night")" || { echo "$came"; exit 1; }
[ "$came" -ge 2 ] || fail "only $came thieves came on the thief night"
echo "PASS"
