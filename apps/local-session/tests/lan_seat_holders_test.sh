#!/usr/bin/env bash
# A local-network room on 127.0.0.1 for a host and two guests, and a hostile local process: from 127.0.0.2,
# 127.0.0.3 and 127.0.0.4 (all loopback) one unjoined connection each, opened again whenever the host drops
# it, and, once guest-1 plays, two members from 127.0.0.5 and 127.0.0.6 that send only a room "hello" and
# pings, filling the room. A seat is kept only by speaking the session: the unjoined connections keep no guest
# out, the hello-only members get no room message and are removed within the session's 5 s handshake time-out,
# and guest-2 then joins and reaches Ready. The host's listing carries the room's compatibility text form, a
# JSON array of four strings beginning with the protocol version.
#
#   lan_seat_holders_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: lan_seat_holders_test.sh PATH-TO-pellowick-local-session}"
readonly SAFETY_SECONDS=60
readonly PROBE="$(dirname "${BASH_SOURCE[0]}")/seat_probe.py"

# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

start host --pwk-lan-host=127.0.0.1:0 --pwk-lan-room=Shop --pwk-guest-count=2
wait_for "$work/host.out" '^\[Session\] host hosting room Shop at 127\.0\.0\.1:[0-9]+$' 15 ||
    fail "the host did not open its room"
port="$(grep -Eo 'hosting room Shop at 127\.0\.0\.1:[0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"

python3 "$PROBE" lan-hold "$port" "$work/members-go" 40 > "$work/probe.out" 2>&1 &
pids[probe]=$!
wait_for "$work/probe.out" '^\[Probe\] compatibility ' 5 || fail "the probe found no listing"
compatibility="$(grep -Eo 'compatibility .*' "$work/probe.out" | head -n 1 | cut -d' ' -f2-)"
echo "listing compatibility: $compatibility"
echo "$compatibility" | grep -Eq '^\["64","[^"]+","[^"]+","[^"]+"\]$' ||
    fail "the compatibility text is not the room's JSON array of four strings"
sleep 1  # the unjoined connections are open

start guest-1 --pwk-lan-join=127.0.0.1:"$port" --pwk-player-id=guest-1
wait_for "$work/guest-1.out" '^\[Session\] guest-1 Ready$' 20 || fail "the unjoined connections kept guest-1 out"
touch "$work/members-go"
for n in 1 2; do
    wait_for "$work/probe.out" "^\[Probe\] holder-$n welcomed" 10 || fail "holder-$n was not welcomed"
done
held_from="$(now)"
for n in 1 2; do
    wait_for "$work/probe.out" "^\[Probe\] holder-$n (closed|still open)" 15 || fail "holder-$n reported nothing"
    line="$(grep -E "holder-$n (closed|still open)" "$work/probe.out")"
    echo "$line"
    echo "$line" | grep -Eq "holder-$n closed after [0-9.]+ s with 0 data" ||
        fail "holder-$n kept its seat or received room messages"
    held="$(echo "$line" | grep -Eo 'after [0-9.]+' | grep -Eo '[0-9.]+$')"
    awk -v s="$held" 'BEGIN { exit !(s <= 8.0) }' || fail "holder-$n held its seat $held s"
done
echo "hello-only members removed $(elapsed_since "$held_from") s after their welcome"

start guest-2 --pwk-lan-join=127.0.0.1:"$port" --pwk-player-id=guest-2
wait_for "$work/guest-2.out" '^\[Session\] guest-2 Ready$' 20 || fail "guest-2 did not get in"
grep -q '房间已满' "$work/guest-1.out" "$work/guest-2.out" && fail "a real player was told the room is full"
grep -Eq '^\[Session\] guest-1 room disconnected' "$work/guest-1.out" && fail "guest-1 lost the room"
for name in guest-1 guest-2; do
    stop "$name" || fail "$name did not end cleanly"
done
echo "PASS"
