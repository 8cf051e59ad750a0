#!/usr/bin/env bash
# A host and two guest processes on 127.0.0.1; guest-2 reaches the host through the fault proxy, which delays
# its traffic, splits it into single bytes, stalls it for seconds and finally cuts the connection. guest-2
# keeps applying the room's commits through each fault and connects again after the cut; guest-1, on a direct
# connection, is never removed, never resynchronises and sees every commit within a second of the host.
# At the end every process agrees on the revision, counter and hash.
#
#   network_fault_test.sh PATH-TO-pellowick-local-session PATH-TO-pellowick-fault-proxy
set -uo pipefail

readonly APP="${1:?usage: network_fault_test.sh LOCAL-SESSION FAULT-PROXY}"
readonly PROXY="${2:?usage: network_fault_test.sh LOCAL-SESSION FAULT-PROXY}"
readonly SAFETY_SECONDS=150

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP='applied revision'
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"

# progress NAME SECONDS: the process applies at least two more commits within SECONDS.
progress() {
    local before deadline
    before="$(last_revision "$work/$1.out")"
    deadline=$(($(date +%s) + $2))
    until [ "$(last_revision "$work/$1.out")" -ge $((before + 2)) ]; do
        [ "$(date +%s)" -le "$deadline" ] || return 1
        sleep 0.1
    done
}

# lag_within NAME SECONDS: the process's revision reaches the host's (as read now) within SECONDS.
lag_within() {
    local target deadline
    target="$(last_revision "$work/host.out")"
    deadline=$(awk -v t="$(now)" -v s="$2" 'BEGIN { printf "%.3f", t + s }')
    until [ "$(last_revision "$work/$1.out")" -ge "$target" ]; do
        awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }' && return 1
        sleep 0.05
    done
}

# proxy COMMAND: sends a line to the proxy and waits for its answer.
proxy() {
    local answered
    answered="$(grep -c "^ok " "$work/proxy.out")"
    echo "$1" >&9
    deadline=$(($(date +%s) + 5))
    until [ "$(grep -c "^ok " "$work/proxy.out")" -gt "$answered" ]; do
        [ "$(date +%s)" -le "$deadline" ] || fail "the proxy did not take '$1'"
        sleep 0.05
    done
}

# 1. The host, the proxy in front of it, guest-1 direct and guest-2 through the proxy; all Ready.
start host --pwk-local-host --pwk-port=0 --pwk-guest-count=2
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 15 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
mkfifo "$work/proxy.in"
"$PROXY" --target-port="$port" --seconds="$SAFETY_SECONDS" < "$work/proxy.in" > "$work/proxy.out" 2>&1 &
pids[proxy]=$!
exec 9> "$work/proxy.in"
wait_for "$work/proxy.out" '^listening on port [0-9]+' 5 || fail "the proxy did not start"
proxy_port="$(grep -Eo '[0-9]+$' "$work/proxy.out" | head -n 1)"
# Both guests add once a second for 40 s, long enough for every fault; then the room can settle.
start guest-1 --pwk-local-guest --pwk-port="$port" --pwk-guest-count=2 --pwk-player-id=guest-1 --pwk-submit-seconds=40
start guest-2 --pwk-local-guest --pwk-port="$proxy_port" --pwk-guest-count=2 --pwk-player-id=guest-2 \
    --pwk-submit-seconds=40
for name in host guest-1 guest-2; do
    wait_for "$work/$name.out" "^\[Session\] $name Ready$" 20 || fail "$name did not reach Ready"
done
progress guest-2 10 || fail "no commits reached guest-2 before any fault"
echo "all Ready through the proxy ($(elapsed_since "$began") s)"

# 2. Each fault in turn: guest-2 keeps applying commits; guest-1 stays within a second of the host.
check_guest_1() {
    lag_within guest-1 1 || fail "guest-1 fell more than a second behind the host during '$1'"
}
proxy "delay 250"
progress guest-2 10 || fail "guest-2 applied no commits with 250 ms of delay each way"
check_guest_1 "delay 250"
proxy "pass"
proxy "split on"
progress guest-2 10 || fail "guest-2 applied no commits with its traffic split into single bytes"
check_guest_1 "split on"
proxy "pass"
proxy "stall 6"
sleep 3
check_guest_1 "stall 6"
sleep 3
lag_within guest-2 8 || fail "guest-2 did not catch up after a 6 s stall"
echo "delay, split bytes and a stall passed ($(elapsed_since "$began") s)"

# 3. The cut: guest-2's transport connects again by itself and the session goes on where it was.
proxy "cut"
wait_for "$work/proxy.out" '^accepted connection 2$' 15 || fail "guest-2 did not connect again after the cut"
check_guest_1 "the cut"
progress guest-2 10 || fail "no commits reached guest-2 after it connected again"
lag_within guest-2 5 || fail "guest-2 did not catch up after the cut"
echo "guest-2 connected again after the cut ($(elapsed_since "$began") s)"

# 4. guest-1 was never removed and synchronised once; once the adding stops, everyone settles and agrees.
grep -Eq 'host: peer guest-1 removed' "$work/host.out" && fail "the host removed guest-1"
[ "$(grep -c 'guest-1 session Synchronizing' "$work/guest-1.out")" -eq 1 ] || fail "guest-1 synchronised again"
wait_settled 1 60 guest-1 guest-2 || fail "the room did not settle once the guests stopped adding"
exec 9>&-
stop_and_agree guest-1 guest-2 host
echo "PASS in $(elapsed_since "$began") s"
