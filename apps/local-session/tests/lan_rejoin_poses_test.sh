#!/usr/bin/env bash
# A local-network room of three processes on 127.0.0.1 whose players send their poses (--pwk-poses): a host and
# the guests guest-b and guest-c. guest-b leaves; a process that claims its id at once is refused, its seat still
# being the departed player's; once the seat is free guest-b joins again, and its new process counts its poses
# from 1 again. guest-c must draw those new poses from the first second on (one numbered 10 or less, at ten a
# second), not only once their count has passed the one of guest-b's first visit.
#
#   lan_rejoin_poses_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: lan_rejoin_poses_test.sh PATH-TO-pellowick-local-session}"
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=100
# How long the host keeps a departed player's seat (LanRoomFacade::DepartureHoldSeconds).
readonly HOLD_SECONDS=20

FAIL_OUT_LINES=40
FAIL_SKIP=' sees .* pose '
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"

# 1. The host on a free port of 127.0.0.1 and two guests; everyone draws everyone.
start host --pwk-lan-host=127.0.0.1:0 --pwk-lan-room=Shop --pwk-guest-count=2 --pwk-poses
wait_for "$work/host.out" '^\[Session\] host hosting room Shop at 127\.0\.0\.1:[0-9]+$' 15 ||
    fail "the host did not open its room"
port="$(grep -Eo 'hosting room Shop at 127\.0\.0\.1:[0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
join=(--pwk-lan-join=127.0.0.1:"$port" --pwk-poses)
# One at a time: the host takes one connection not yet joined per source address.
for name in guest-b guest-c; do
    start "$name" "${join[@]}" --pwk-player-id="$name"
    wait_for "$work/$name.out" "^\[Session\] $name Ready$" 20 || fail "$name did not reach Ready"
done
# guest-b's first visit counts well beyond what its second one starts with. Poses go unreliably and each
# process says only every tenth beyond ten, so any such line from 60 on will do: one lost pose is no fault.
wait_for "$work/guest-c.out" '^\[Session\] guest-c sees guest-b pose ([6-9][0-9]|[1-9][0-9]{2,})$' 30 ||
    fail "guest-c did not draw guest-b"
wait_for "$work/guest-b.out" '^\[Session\] guest-b sees guest-c pose ' 5 || fail "guest-b did not draw guest-c"
wait_for "$work/host.out" '^\[Session\] host sees guest-b pose ' 5 || fail "the host did not draw guest-b"
echo "everyone draws everyone ($(elapsed_since "$began") s)"

# 2. guest-b leaves the room. Its seat stays its own for a while: another process claiming the id is refused.
stop guest-b || fail "guest-b exited with code $?"
left="$(now)"
mv "$work/guest-b.out" "$work/guest-b-first.out"
start claimer "${join[@]}" --pwk-player-id=guest-b
wait_for "$work/claimer.out" '^\[Session\] guest-b JoinRoom refused: .*此账号已在房间中。' 10 ||
    fail "a process claiming the departed guest-b's id was not refused"
finish claimer
echo "a claim on the departed id was refused ($(elapsed_since "$began") s)"

# 3. Once the seat is free, guest-b joins again; its new process counts its poses from 1.
seen_before="$(wc -l < "$work/guest-c.out")"
until awk -v a="$left" -v b="$(now)" -v h="$HOLD_SECONDS" 'BEGIN { exit !(b - a > h + 1) }'; do
    sleep 0.2
done
start guest-b "${join[@]}" --pwk-player-id=guest-b
wait_for "$work/guest-b.out" '^\[Session\] guest-b Ready$' 20 || fail "guest-b did not reach Ready again"
wait_for "$work/guest-b.out" '^\[Session\] guest-b sending poses from 1$' 5 || fail "guest-b sends no poses"
sending="$(now)"
drawn_again() {
    tail -n +"$((seen_before + 1))" "$work/guest-c.out" | grep -Eq '^\[Session\] guest-c sees guest-b pose ([1-9]|10)$'
}
until drawn_again; do
    awk -v a="$sending" -v b="$(now)" 'BEGIN { exit !(b - a > 10) }' &&
        fail "guest-c did not draw guest-b's new poses from the first second on"
    sleep 0.05
done
echo "guest-c draws the rejoined guest-b $(elapsed_since "$sending") s after it began sending"

# 4. Everyone stops cleanly.
for name in guest-b guest-c host; do
    stop "$name" || fail "$name exited with code $?"
done
echo "PASS in $(elapsed_since "$began") s"
