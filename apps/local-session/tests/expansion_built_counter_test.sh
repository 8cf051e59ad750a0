#!/usr/bin/env bash
# A store that grows, over processes on 127.0.0.1 (--pwk-construction: a new store at the first level that allows
# an expansion and a cashier). The guest who opens it has the right and grows it in the first preparation: it buys
# the first expansion through its expansion flow, builds a counter in the new room and a box rack in the stockroom,
# carries a box onto the rack, and takes a move lease on the rack that it never renews; the host ends the lease
# after its 30 s. The bots play day 1 on, the guest's cashier at the built counter, where a customer pays; then the
# guest's cashier goes to the packaged counter and the guest hires a cashier, who takes the built counter. Once the
# host has saved after that it is killed, a new host restores the checkpoint, the guest takes it at once, the box
# rests on the rack's slot again and customers pay at the built counter to the hired cashier, and both end day 1 in
# day 2's preparation with the expansion, the counter, the rack, the box on it and the cashier.
#
#   expansion_built_counter_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: expansion_built_counter_test.sh PATH-TO-pellowick-local-session}"
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=420

FAIL_OUT_LINES=30
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }
saves() { grep -c '^\[Session\] host: checkpoint saved' "$work/$1.out"; }
began="$(now)"
store=(--pwk-store --pwk-guest-count=1 --pwk-day-seconds=90 --pwk-construction)

# 1. The guest grows the new store in day 1's preparation.
# The first host takes the second guest too (a later switch wins); the restored one only guest-1.
start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-guest-count=2 --pwk-save-dir="$work/saves"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 20 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
# A second guest takes a move lease and leaves: the host releases it at the first construction tick after that
# guest is no longer Ready (its release committed by the server's next step), long before the lease's 30 s.
wait_for "$work/host.out" '^\[Session\] host: peer guest-1 Ready$' 30 || fail "guest-1 did not join"
start guest-2 --pwk-local-guest --pwk-player-id=guest-2 --pwk-port="$port" "${store[@]}" --pwk-bot=leaser
wait_for "$work/guest-2.out" '^\[Session\] guest-2 leaser: holds the move lease on ' 30 ||
    fail "the second guest took no move lease"
leased="$(sed -n 's/^\[Session\] guest-2 leaser: holds the move lease on //p' "$work/guest-2.out" | head -n 1)"
wait_for "$work/host.out" "^\\[Session\\] host construction: lease on $leased began$" 20 ||
    fail "the host saw no lease on $leased"
kill_now guest-2
echo "guest-2 left holding the lease on $leased"
wait_for "$work/host.out" "^\\[Session\\] host construction: lease on $leased released at construction tick [0-9]+, its owner guest-2 left \\([0-9]+ ticks with system plans queued\\)$" 25 ||
    fail "the lease of the departed guest-2 was not released"
left="$(sed -n "s/^\[Session\] host: peer guest-2 no longer Ready after construction tick \([0-9]*\), holding the lease on $leased$/\1/p" "$work/host.out")"
release="$(grep "^\[Session\] host construction: lease on $leased released at construction tick " "$work/host.out")"
released="$(sed -n 's/.* released at construction tick \([0-9]*\), .*/\1/p' <<< "$release")"
queued="$(sed -n 's/.* left (\([0-9]*\) ticks with system plans queued)$/\1/p' <<< "$release")"
# The first tick after the owner left with the queue free of system plans queues the release, the next step commits it.
{ [ -n "$left" ] && [ "$released" -le $((left + queued + 2)) ]; } ||
    fail "the lease of guest-2 was released at construction tick $released, guest-2 was no longer Ready after ${left:-?} ($queued ticks queued)"
wait_for "$work/host.out" "^\\[Session\\] host construction: lease on $leased ended after [0-9]+ s$" 5 ||
    fail "the host's store still shows the lease on $leased"
held="$(sed -n "s/^\[Session\] host construction: lease on $leased ended after \([0-9]*\) s$/\1/p" "$work/host.out")"
[ "$held" -lt 29 ] || fail "the lease of the departed guest-2 held $held s, as if it only ran out"
echo "the departed guest's lease was released at construction tick $released (no longer Ready after $left, $queued ticks queued), after $held s"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 grower: expansion 1 opened$' 90 ||
    fail "the guest did not buy the first expansion"
wait_for "$work/guest-1.out" "^\\[Session\\] guest-1 restocker: box [^ ]+ onto the built rack's " 60 ||
    fail "the guest put no box on the built rack"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 grower: taking a move lease on ' 60 ||
    fail "the guest did not build the counter and the rack"
rack="$(sed -n 's/^\[Session\] guest-1 grower: taking a move lease on //p' "$work/guest-1.out" | head -n 1)"
wait_for "$work/host.out" "^\\[Session\\] host construction: lease on $rack began$" 20 ||
    fail "the host saw no lease on the rack"
# 2. Unrenewed, the lease ends after its 30 s (on the host's clock, to the second).
wait_for "$work/host.out" "^\\[Session\\] host construction: lease on $rack ended after [0-9]+ s$" 45 ||
    fail "the lease on the rack did not end"
held="$(sed -n "s/^\[Session\] host construction: lease on $rack ended after \([0-9]*\) s$/\1/p" "$work/host.out")"
{ [ "$held" -ge 29 ] && [ "$held" -le 33 ]; } || fail "the lease ended after $held s, not 30"
echo "the rack's lease ended after $held s"
grep -q '^\[Session\] host day 1 Open$' "$work/host.out" || wait_for "$work/host.out" '^\[Session\] host day 1 Open$' 60 ||
    fail "day 1 did not open"
# 3. The guest's cashier works the built counter and a customer pays there.
wait_for "$work/guest-1.out" '^\[Session\] guest-1 cashier: works the counter ' 20 ||
    fail "the cashier did not go to the built counter"
counter="$(sed -n 's/^\[Session\] guest-1 cashier: works the counter //p' "$work/guest-1.out" | head -n 1)"
after_switch() { sed -n "/^\[Session\] guest-1 cashier: works the counter /,\$p" "$work/guest-1.out" | grep -c "$1"; }
deadline=$(($(date +%s) + 60))
until [ "$(after_switch '^\[Session\] guest-1 cashier: [^ ]* pays ')" -gt 0 ]; do
    [ "$(date +%s)" -le "$deadline" ] || fail "nobody paid at the built counter $counter"
    sleep 0.2
done
[ "$(after_switch '^\[Session\] guest-1 cashier: at the counter$')" -gt 0 ] || fail "the cashier never held the built counter"
echo "a customer paid at the built counter $counter"
# The guest's cashier leaves the built counter to a cashier the guest hires, who takes it.
wait_for "$work/guest-1.out" "^\\[Session\\] guest-1 grower: hiring a cashier for $counter$" 20 ||
    fail "the guest hired no cashier for the built counter"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 grower: hired the cashier employee\.[0-9]+$' 20 ||
    fail "the hired cashier is not on the store's roster"

# 4. Once the host saved after the hire, it is killed and a new host restores the grown store.
after="$(saves host)"
deadline=$(($(date +%s) + 30))
until [ "$(saves host)" -gt "$after" ]; do
    [ "$(date +%s)" -le "$deadline" ] || fail "the host did not save after the hire"
    sleep 0.1
done
kill_now host
mv "$work/host.out" "$work/killed.out"
echo "host killed in day 1 ($(elapsed_since "$began") s)"
start host --pwk-local-host --pwk-port="$port" "${store[@]}" --pwk-save-dir="$work/saves" --pwk-restore
wait_for "$work/host.out" '^\[Session\] host restored slot store-1 revision [0-9]+: day 1$' 20 ||
    fail "the new host did not restore day 1"
wait_for "$work/host.out" '^\[Session\] host: peer guest-1 Ready$' 30 || fail "the guest did not join the new host"
wait_for "$work/host.out" '^\[Session\] host playing in ' 30 || fail "the restored host did not play"
start_line="$(grep -m 1 '^\[Session\] host playing in ' "$work/host.out")"
for key in expansions counters racks rackboxes staff; do
    [ "$(field "$key" "$start_line")" = "1" ] || fail "the restored store has $key=$(field "$key" "$start_line")"
done
# The guest, in the restored host's store, sees the box on the rack, and the hired cashier serves at the built counter.
wait_for "$work/guest-1.out" '^\[Session\] guest-1 connected again' 30 || fail "the guest did not rejoin"
rejoined() { sed -n '/^\[Session\] guest-1 connected again/,$p' "$work/guest-1.out"; }
deadline=$(($(date +%s) + 30))
until rejoined | grep -q '^\[Session\] guest-1 playing in '; do
    [ "$(date +%s)" -le "$deadline" ] || fail "the guest did not play in the restored store"
    sleep 0.2
done
[ "$(field rackboxes "$(rejoined | grep -m 1 '^\[Session\] guest-1 playing in ')")" = "1" ] ||
    fail "the guest does not see the box on the rack after the restore"
deadline=$(($(date +%s) + 60))
until rejoined | grep -q "^\[Session\] guest-1 grower: [^ ]* paid at $counter to the hired cashier "; do
    [ "$(date +%s)" -le "$deadline" ] || fail "nobody paid at the built counter $counter to the hired cashier after the restore"
    sleep 0.2
done
grep -q "^\[Session\] guest-1 grower: the hired cashier [^ ]* staffs $counter$" "$work/guest-1.out" ||
    fail "the hired cashier never staffed the built counter"
echo "after the restore the box is on the rack and a customer paid at the built counter to the hired cashier"

# 5. The grown store plays day 1 to its end on both.
finish guest-1 || fail "the guest exited with $?"
finish host || fail "the restored host exited with $?"
host="$(grep '^\[Session\] final host ' "$work/host.out")" || fail "no final line of the restored host"
guest="$(grep '^\[Session\] final guest-1 ' "$work/guest-1.out")" || fail "no final line of the guest"
echo "$host"
echo "$guest"
for line in "$host" "$guest"; do
    [ "$(field ready "$line")/$(field day "$line")/$(field phase "$line")" = "yes/2/Preparation" ] ||
        fail "the day was not played to day 2's preparation"
    for key in expansions counters racks rackboxes staff; do
        [ "$(field "$key" "$line")" = "1" ] || fail "the store ended with $key=$(field "$key" "$line")"
    done
done
for key in paid revenue money prices lanes expansions counters racks rackboxes staff; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] || fail "host and guest disagree on $key"
done
[ "$(field paid "$host")" -ge 1 ] 2> /dev/null || fail "nobody paid in the grown store"
echo "PASS in $(elapsed_since "$began") s"
