#!/usr/bin/env bash
# A host and two guest processes on a free port; one guest is killed with SIGKILL.
# The host must remove it only once it has been silent for more than the 15 s
# peer lease, and the same guest, started again, must rejoin with a fresh
# handshake; afterwards every process agrees on the revision, counter and hash.
#
#   kill_and_rejoin_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: kill_and_rejoin_test.sh PATH-TO-pellowick-local-session}"
readonly LEASE_SECONDS=15
readonly HEARTBEAT_SECONDS=2
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=90

FAIL_OUT_LINES=40
FAIL_ERR_LINES=0
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"

# 1. A host on a free port and two guests; everyone Ready, gameplay started and commits flowing.
start host --pwk-local-host --pwk-port=0 --pwk-guest-count=2
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 15 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
echo "host listens on port $port"
guest_args=(--pwk-local-guest --pwk-port="$port" --pwk-guest-count=2)
start guest-1 "${guest_args[@]}" --pwk-player-id=guest-1
# The surviving guest stops adding after a while, so that later commits can only come from the rejoined one.
start guest-2 "${guest_args[@]}" --pwk-player-id=guest-2 --pwk-submit-seconds=6
for name in host guest-1 guest-2; do
    wait_for "$work/$name.out" "^\[Session\] $name Ready$" 20 || fail "$name did not reach Ready"
    wait_for "$work/$name.out" "^\[Session\] $name gameplay started" 20 || fail "$name did not start gameplay"
done
for name in guest-1 guest-2; do
    wait_for "$work/host.out" "^\[Session\] host: peer $name Ready$" 10 || fail "the host did not see $name Ready"
done
for name in host guest-1 guest-2; do
    wait_for "$work/$name.out" "applied revision ([3-9]|[1-9][0-9]+):" 20 || fail "no commits applied on $name"
done
echo "all Ready, commits flowing ($(elapsed_since "$began") s)"

# 2. Kill guest-1; the host removes it once its lease has run out, and not before.
kill_now guest-1
killed="$(now)"
removal_pattern='^\[Session\] host: peer guest-1 removed after [0-9.]+ s of silence$'
wait_for "$work/host.out" "$removal_pattern" $((LEASE_SECONDS + 10)) || fail "the host did not remove guest-1"
after_kill="$(elapsed_since "$killed")"
silence="$(grep -E "$removal_pattern" "$work/host.out" | head -n 1 | grep -Eo 'after [0-9.]+' | grep -Eo '[0-9.]+')"
echo "guest-1 removed ${after_kill} s after the kill, ${silence} s after its last message"
# The lease counts from the last message, which came at most one heartbeat interval before the kill.
awk -v s="$silence" -v l="$LEASE_SECONDS" 'BEGIN { exit !(s >= l && s < l + 5) }' ||
    fail "guest-1 was removed after ${silence} s of silence; the lease is ${LEASE_SECONDS} s"
awk -v a="$after_kill" -v l="$LEASE_SECONDS" -v h="$HEARTBEAT_SECONDS" 'BEGIN { exit !(a > l - h - 0.5) }' ||
    fail "guest-1 was removed only ${after_kill} s after the kill"
grep -Eq 'host: peer guest-2 removed' "$work/host.out" && fail "the host removed guest-2, which is alive"
revision_at_removal="$(last_revision "$work/host.out")"
removed_lines="$(grep -c 'host: peer guest-1' "$work/host.out")"

# 3. guest-1 again, same id: a fresh handshake, Ready on both sides, and its commands commit everywhere.
start guest-1 "${guest_args[@]}" --pwk-player-id=guest-1 --pwk-submit-seconds=4
wait_for "$work/guest-1.out" '^\[Session\] guest-1 connected, handshake begun$' 10 ||
    fail "the restarted guest-1 did not begin a handshake"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 Ready$' 20 || fail "the restarted guest-1 did not reach Ready"
# Only lines after the removal count for the host.
rejoined() { tail -n +"$((removed_lines + 1))" "$work/host.out" | grep -Eq "$1"; }
deadline=$(($(date +%s) + 10))
until rejoined '^\[Session\] host: peer guest-1 joined$' && rejoined '^\[Session\] host: peer guest-1 Ready$'; do
    [ "$(date +%s)" -le "$deadline" ] || fail "the host did not log guest-1 joined and Ready again"
    sleep 0.05
done
wait_for "$work/guest-1.out" '^\[Session\] guest-1 gameplay started' 10 ||
    fail "the restarted guest-1 did not start gameplay"
echo "guest-1 rejoined ($(elapsed_since "$began") s)"

# guest-1 adds for 4 s from its start. Wait until its commands have committed and the host's revision has
# stood still for a while (guests add once a second) with both guests on it.
wait_settled $((revision_at_removal + 1)) 25 guest-1 guest-2 ||
    fail "the commits after the rejoin did not settle on every process"
echo "commits after the rejoin settled at revision $revision ($(elapsed_since "$began") s)"

# 4. Stop everyone cleanly; all final lines agree.
stop_and_agree guest-1 guest-2 host
echo "$finals" | grep -vq 'ready=yes' && fail "a process did not reach Ready"
final_revision="$(echo "$finals" | head -n 1 | grep -Eo 'revision=[0-9]+' | grep -Eo '[0-9]+')"
[ "$final_revision" -gt "$revision_at_removal" ] || fail "no commits after the rejoin"
echo "PASS in $(elapsed_since "$began") s"
