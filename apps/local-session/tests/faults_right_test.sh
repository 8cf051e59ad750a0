#!/usr/bin/env bash
# A guest keeps the store's management right through a cut and gets it back after a restart. guest-1 plays the
# store through the fault proxy, guest-2 only votes. In day 1's preparation guest-1's connection is cut for 2 s:
# it connects again and keeps its session (no new handshake), keeps the right and opens day 1; cut again in the
# open day, its cashier is back at the counter. Then guest-1 is killed and started again under its id: the host's
# player grants the new join the right again, its cashier takes the counter, and it opens day 2.
#
#   faults_right_test.sh PATH-TO-pellowick-local-session PATH-TO-pellowick-fault-proxy
set -uo pipefail

readonly APP="${1:?usage: faults_right_test.sh LOCAL-SESSION FAULT-PROXY}"
readonly PROXY="${2:?usage: faults_right_test.sh LOCAL-SESSION FAULT-PROXY}"
readonly SAFETY_SECONDS=420
readonly NO_RIGHT='command 230 rejected: 需要经营管理权限'

FAIL_OUT_LINES=30
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision|customer .* entered|pricer:|sales:|serving|pays"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"
store=(--pwk-store --pwk-guest-count=2 --pwk-day-seconds=60 --pwk-days=2)

# proxy COMMAND: sends a line to the proxy and waits for its answer.
proxy() {
    local answered deadline
    answered="$(grep -c "^ok " "$work/proxy.out")"
    echo "$1" >&9
    deadline=$(($(date +%s) + 5))
    until [ "$(grep -c "^ok " "$work/proxy.out")" -gt "$answered" ]; do
        [ "$(date +%s)" -le "$deadline" ] || fail "the proxy did not take '$1'"
        sleep 0.05
    done
}
# after FILE LINES PATTERN: FILE has a line matching PATTERN after its first LINES lines.
after() { tail -n +$(($2 + 1)) "$1" | grep -Eq -- "$3"; }
# wait_after FILE LINES PATTERN SECONDS: waits for such a line.
wait_after() {
    local deadline=$(($(date +%s) + $4))
    until after "$1" "$2" "$3"; do
        [ "$(date +%s)" -le "$deadline" ] || return 1
        sleep 0.05
    done
}
lines() { wc -l < "$1"; }
# cut_and_keep NAME: a 2 s cut; the guest connects again and keeps its session, without a new handshake.
cut_and_keep() {
    local from refused
    from="$(lines "$work/guest-1.out")"
    refused="$(lines "$work/proxy.out")"
    proxy "cut 2"
    wait_after "$work/guest-1.out" "$from" '^\[Session\] guest-1 lost the connection to the host$' 5 ||
        fail "$1: guest-1 did not notice the cut"
    wait_after "$work/proxy.out" "$refused" '^refused connection during the cut$' 5 ||
        fail "$1: guest-1 did not try to connect during the cut"
    wait_after "$work/guest-1.out" "$from" '^\[Session\] guest-1 connected again, (session kept|new handshake)$' 15 ||
        fail "$1: guest-1 did not connect again"
    after "$work/guest-1.out" "$from" 'new handshake' && fail "$1: the cut cost guest-1 its session"
    echo "$1: guest-1 kept its session through a 2 s cut ($(elapsed_since "$began") s)"
}

# 1. The host, the proxy in front of it, guest-1 through the proxy and guest-2 direct; both get the right.
start host --pwk-local-host --pwk-port=0 "${store[@]}"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 30 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
mkfifo "$work/proxy.in"
"$PROXY" --target-port="$port" --seconds="$SAFETY_SECONDS" < "$work/proxy.in" > "$work/proxy.out" 2>&1 &
pids[proxy]=$!
exec 9> "$work/proxy.in"
wait_for "$work/proxy.out" '^listening on port [0-9]+' 5 || fail "the proxy did not start"
proxy_port="$(grep -Eo '[0-9]+$' "$work/proxy.out" | head -n 1)"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$proxy_port" "${store[@]}"
start guest-2 --pwk-local-guest --pwk-player-id=guest-2 --pwk-port="$port" "${store[@]}" --pwk-bot=voter
for guest in guest-1 guest-2; do
    wait_for "$work/host.out" "^\\[Session\\] host: $guest may manage the store$" 60 || fail "$guest got no right"
done

# 2. Cut in day 1's preparation, before the opening: guest-1 keeps its session and its right and opens day 1.
wait_for "$work/guest-1.out" '^\[Session\] guest-1 playing in ' 30 || fail "guest-1 did not begin to play"
grep -q '^\[Session\] host day 1 Open$' "$work/host.out" && fail "day 1 opened before the cut"
cut_and_keep "preparation"
cut_lines="$(lines "$work/guest-1.out")"
wait_for "$work/host.out" '^\[Session\] host day 1 Open$' 150 || fail "day 1 never opened after the cut"
after "$work/guest-1.out" "$cut_lines" '^\[Session\] guest-1 opener: opening day 1$' ||
    fail "guest-1 did not open day 1 after the cut"
grep -q "$NO_RIGHT" "$work/guest-1.out" && fail "guest-1 was refused the opening for want of the right"
[ "$(grep -c '^\[Session\] host: peer guest-1 Ready$' "$work/host.out")" -eq 1 ] ||
    fail "guest-1 joined the host again after the cut"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 cashier: at the counter$' 20 || fail "guest-1 never took the counter"

# 3. Cut in the open day: the cashier is at the counter again.
counter_lines="$(lines "$work/guest-1.out")"
cut_and_keep "open day"
sleep 8
last_counter="$(tail -n +$((counter_lines + 1)) "$work/guest-1.out" | grep -E 'guest-1 cashier: (at|left) the counter' | tail -n 1)"
[ -z "$last_counter" ] || [ "$last_counter" = "[Session] guest-1 cashier: at the counter" ] ||
    fail "guest-1's cashier is not back at the counter after the cut"

# 4. guest-1 killed and started again under its id, in the open day: the new join gets the right again, its
#    cashier takes the counter and it opens day 2.
grep -q '^\[Session\] host day 1 Closing$' "$work/host.out" && fail "day 1 closed before the restart"
kill_now guest-1
mv "$work/guest-1.out" "$work/guest-1.first.log"
host_lines="$(lines "$work/host.out")"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$proxy_port" "${store[@]}"
wait_after "$work/host.out" "$host_lines" '^\[Session\] host: guest-1 may manage the store again \(a new join\)$' 40 ||
    fail "the host did not grant guest-1's new join the right"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 cashier: at the counter$' 30 ||
    fail "the restarted guest-1's cashier did not take the counter"
echo "guest-1 restarted: the right granted again, at the counter ($(elapsed_since "$began") s)"
wait_for "$work/host.out" '^\[Session\] host day 2 Open$' 240 || fail "day 2 never opened"
grep -q '^\[Session\] guest-1 opener: opening day 2$' "$work/guest-1.out" || fail "the restarted guest-1 did not open day 2"
grep -q "$NO_RIGHT" "$work/guest-1.out" && fail "the restarted guest-1 was refused the opening for want of the right"
echo "PASS in $(elapsed_since "$began") s"
