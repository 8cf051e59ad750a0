#!/usr/bin/env bash
# A host with one guest seat and a hostile local process that opens connections which send the localhost magic
# and an id frame and then nothing, opening a new one whenever the host closes one. A seat is taken by the
# session's Hello, not by the id frame: the real guest reaches Ready beside the squatter, and each squatting
# connection is closed within the 2 s handshake time-out.
#
#   id_frame_seat_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: id_frame_seat_test.sh PATH-TO-pellowick-local-session}"
readonly SAFETY_SECONDS=40
readonly PROBE="$(dirname "${BASH_SOURCE[0]}")/seat_probe.py"

# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

start host --pwk-local-host --pwk-port=0 --pwk-guest-count=1
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 15 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"

python3 "$PROBE" squat "$port" 14 > "$work/probe.out" 2>&1 &
pids[probe]=$!
wait_for "$work/probe.out" 'squatter closed' 5 || fail "the host kept the first squatting connection open"
start guest-1 --pwk-local-guest --pwk-port="$port" --pwk-guest-count=1 --pwk-player-id=guest-1
wait_for "$work/guest-1.out" '^\[Session\] guest-1 Ready$' 20 || fail "the squatter kept guest-1 out"
wait_for "$work/host.out" '^\[Session\] host: peer guest-1 Ready$' 10 || fail "the host did not see guest-1 Ready"
finish probe
closes="$(grep -c 'squatter closed' "$work/probe.out")"
slowest="$(grep -Eo 'closed after [0-9.]+' "$work/probe.out" | grep -Eo '[0-9.]+$' | sort -n | tail -n 1)"
echo "guest-1 Ready beside the squatter; $closes squatting connections closed, the slowest after $slowest s"
[ "$closes" -ge 4 ] || fail "only $closes squatting connections were closed in 14 s"
awk -v s="$slowest" 'BEGIN { exit !(s <= 3.0) }' || fail "a squatting connection was held $slowest s"
grep -Eq "host: peer squatter" "$work/host.out" && fail "the squatter became a peer"
stop guest-1 || fail "guest-1 did not end cleanly"
echo "PASS"
