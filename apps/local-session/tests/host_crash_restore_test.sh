#!/usr/bin/env bash
# A store host that crashes in the middle of day 1 loses no more than its last 15 s: it saves as it plays, so a
# new host started on the same port with --pwk-restore goes on from the open day. The guest, whose connection
# dropped, takes the new host at once (not once a lease ran out) and its bots play the day to day 2's preparation
# with the restored host; both agree, and the guest takes the new host's traffic clock though its sample sequence
# started again from 1. A host restored from that later day then waits for its guest rather than
# ending on its own, and the guest, started late, joins it.
#
#   host_crash_restore_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: host_crash_restore_test.sh PATH-TO-pellowick-local-session}"
readonly LEASE_SECONDS=15
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=360

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }
saves() { grep -c '^\[Session\] host: checkpoint saved' "$work/$1.out"; }
began="$(now)"
store=(--pwk-store --pwk-guest-count=1 --pwk-day-seconds=60)

# 1. A host and a guest play day 1; once a customer has paid, the host has saved again since (it saves as it
#    plays), and then it is killed.
start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-save-dir="$work/saves"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 20 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
wait_for "$work/host.out" '^\[Session\] host sales: [1-9][0-9]* paid' 150 || fail "nobody paid on day 1"
paid_saves="$(saves host)"
deadline=$(($(date +%s) + LEASE_SECONDS + 5))
until [ "$(saves host)" -gt "$paid_saves" ]; do
    [ "$(date +%s)" -le "$deadline" ] || fail "the host did not save while the day was open"
    sleep 0.1
done
grep -q '^\[Session\] host day 1 Open$' "$work/host.out" || fail "day 1 is not open"
grep -q '^\[Session\] host day 1 Closing$' "$work/host.out" && fail "day 1 closed before the crash"
kill_now host
mv "$work/host.out" "$work/crashed.out"
echo "host killed in day 1 ($(elapsed_since "$began") s)"

# 2. A new host on the same port restores the open day; the guest takes it at once and they finish the day.
start host --pwk-local-host --pwk-port="$port" "${store[@]}" --pwk-save-dir="$work/saves" --pwk-restore
wait_for "$work/host.out" '^\[Session\] host restored slot store-1 revision [0-9]+: day 1$' 20 ||
    fail "the new host did not restore day 1"
wait_for "$work/host.out" '^\[Session\] host listening on port' 20 || fail "the new host does not listen"
listening="$(now)"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 lost the connection to the host$' 5 ||
    fail "the guest did not notice the lost host"
# A guest that waited for its lease on the old host to run out would come only after LEASE_SECONDS.
wait_for "$work/guest-1.out" '^\[Session\] guest-1 connected again, new handshake$' $((LEASE_SECONDS - 5)) ||
    fail "the guest did not take the new host at once"
echo "guest-1 rejoined $(elapsed_since "$listening") s after the new host listened"
wait_for "$work/host.out" '^\[Session\] host: peer guest-1 Ready$' 20 || fail "the new host did not see guest-1 Ready"
finish guest-1 || fail "the guest exited with $?"
finish host || fail "the restored host exited with $?"
host="$(grep '^\[Session\] final host ' "$work/host.out")" || fail "no final line of the restored host"
guest="$(grep '^\[Session\] final guest-1 ' "$work/guest-1.out")" || fail "no final line of the guest"
echo "$host"
echo "$guest"
for line in "$host" "$guest"; do
    [ "$(field ready "$line")/$(field day "$line")/$(field phase "$line")" = "yes/2/Preparation" ] ||
        fail "the day was not played to day 2's preparation"
done
for key in paid revenue money prices lanes; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] || fail "host and guest disagree on $key"
done
grep -q 'checkpoint=yes' <<< "$host" || fail "the restored host wrote no checkpoint"
# The restored host's traffic clock reached the guest: its samples start again from 1, below the last one the
# guest took from the crashed host, and the guest took them all the same.
road="$(grep '^\[Session\] guest-1 road: ' "$work/guest-1.out")" || fail "no road line of the guest"
echo "$road"
[ "$(field sample-hosts "$road")" -ge 2 ] 2> /dev/null || fail "the guest took no traffic samples from the new host"
[ "$(field samples "$road")" -ge 3 ] 2> /dev/null || fail "the guest took too few of the new host's traffic samples"
[ "$(field first "$road")" -lt "$(field previous-last "$road")" ] 2> /dev/null ||
    fail "the guest took no traffic sample below the crashed host's last sequence"

# 3. A host restored from day 2's preparation with nobody connected waits for its guest.
start host --pwk-local-host --pwk-port="$port" "${store[@]}" --pwk-save-dir="$work/saves" --pwk-restore
wait_for "$work/host.out" '^\[Session\] host restored slot store-1 revision [0-9]+: day 2$' 20 ||
    fail "the third host did not restore day 2"
wait_for "$work/host.out" '^\[Session\] host listening on port' 20 || fail "the third host does not listen"
sleep 10
kill -0 "${pids[host]}" 2> /dev/null || fail "the restored host ended with no guest connected"
grep -q '^\[Session\] host done' "$work/host.out" && fail "the restored host was done with no guest connected"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
wait_for "$work/host.out" '^\[Session\] host: peer guest-1 Ready$' 20 || fail "the late guest did not join"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 playing in .* from day=2 phase=Preparation' 20 ||
    fail "the late guest did not play day 2"
echo "PASS in $(elapsed_since "$began") s"
