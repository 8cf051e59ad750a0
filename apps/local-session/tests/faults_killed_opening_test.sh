#!/usr/bin/env bash
# A store host killed in the middle of writing the checkpoint of day 1's opening (its staging file written, the
# commit not made yet: with --pwk-checkpoint-stage-seconds= every write waits there) comes back restored to the
# preparation it saved before, though both guests saw the day open. The guests join the restored host, get the
# management right again, and their players open day 1 again within 60 s.
#
#   faults_killed_opening_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: faults_killed_opening_test.sh PATH-TO-pellowick-local-session}"
readonly SAFETY_SECONDS=300
readonly REOPEN_SECONDS=60

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision|customer .* entered"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"
store=(--pwk-store --pwk-guest-count=2 --pwk-day-seconds=60)
saves="$work/saves"

# 1. A host whose checkpoint writes wait 4 s before their commit, guest-1 playing the store and guest-2 voting.
start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-save-dir="$saves" --pwk-checkpoint-stage-seconds=4
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 30 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
start guest-2 --pwk-local-guest --pwk-player-id=guest-2 --pwk-port="$port" "${store[@]}" --pwk-bot=voter
for guest in guest-1 guest-2; do
    wait_for "$work/host.out" "^\\[Session\\] host: $guest may manage the store$" 60 || fail "$guest got no right"
done

# 2. Day 1 opens; the host is killed while the opening's checkpoint is staged and not committed.
wait_for "$work/host.out" '^\[Session\] host day 1 Open$' 180 || fail "day 1 never opened"
deadline=$(($(date +%s) + 30))
until [ -e "$saves/store-1.tmp" ]; do
    [ "$(date +%s)" -le "$deadline" ] || fail "no checkpoint write was staged after the opening"
    sleep 0.01
done
kill_now host
[ -e "$saves/store-1.tmp" ] || fail "the staging file was gone before the kill took effect"
last_saved="$(grep '^\[Session\] host: checkpoint saved' "$work/host.out" | tail -n 1)"
[ -n "$last_saved" ] || fail "the host reported no checkpoint before the opening"
saved_revision="$(sed -n 's/.* revision \([0-9]*\) .*/\1/p' <<< "$last_saved")"
for guest in guest-1 guest-2; do
    grep -q "^\\[Session\\] $guest day 1 Open$" "$work/$guest.out" || fail "$guest did not see day 1 open"
done
mv "$work/host.out" "$work/killed.log"
guest_lines="$(wc -l < "$work/guest-1.out")"
echo "host killed during the opening's checkpoint write ($(elapsed_since "$began") s)"

# 3. The restored host holds the checkpoint written before the opening: the first preparation.
start host --pwk-local-host --pwk-port="$port" "${store[@]}" --pwk-save-dir="$saves" --pwk-restore
wait_for "$work/host.out" '^\[Session\] host: restored checkpoint revision [0-9]+ ' 30 ||
    fail "the new host restored nothing"
restored="$(grep '^\[Session\] host: restored checkpoint revision ' "$work/host.out" | head -n 1)"
echo "$restored"
# (A new store's first preparation is day 0's; opened, it is day 1.)
grep -Eq " revision $saved_revision day=0 phase=Preparation " <<< "$restored" ||
    fail "the restored host is not the preparation saved last (revision $saved_revision)"
wait_for "$work/host.out" '^\[Session\] host listening on port' 30 || fail "the new host does not listen"
listening="$(now)"

# 4. Both guests join it with the right, and day 1 opens again within REOPEN_SECONDS.
for guest in guest-1 guest-2; do
    wait_for "$work/host.out" "^\\[Session\\] host: $guest may manage the store$" 30 ||
        fail "$guest did not get the right from the restored host"
done
wait_for "$work/host.out" '^\[Session\] host day 1 Open$' "$REOPEN_SECONDS" ||
    fail "nothing opened the restored day within $REOPEN_SECONDS s"
echo "day 1 opened again $(elapsed_since "$listening") s after the restored host listened"
tail -n +$((guest_lines + 1)) "$work/guest-1.out" | grep -q '^\[Session\] guest-1 opener: opening day 1$' ||
    fail "guest-1's opener did not open the restored day"
echo "PASS in $(elapsed_since "$began") s"
