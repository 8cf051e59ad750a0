#!/usr/bin/env bash
# A store host killed while its two guests play, and a new host started on the same port with --pwk-restore: the
# new host tells each guest as soon as it connects that it holds no session for it, so each guest begins its new
# handshake within a second of the new host listening (not after a heartbeat and a margin of silence) and is
# Ready again within 3 s. Run three times over, so a guest that only got lucky once does not pass.
#
#   guests_back_restart_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: guests_back_restart_test.sh PATH-TO-pellowick-local-session}"
readonly ROUNDS=3
readonly BACK_SECONDS=1.0
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=150

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"
store=(--pwk-store --pwk-guest-count=2 --pwk-day-seconds=60)
guests=(guest-1 guest-2)

start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-save-dir="$work/saves"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 20 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
for guest in "${guests[@]}"; do
    start "$guest" --pwk-local-guest --pwk-player-id="$guest" --pwk-port="$port" "${store[@]}"
done
for guest in "${guests[@]}"; do
    wait_for "$work/host.out" "^\\[Session\\] host: peer $guest Ready\$" 40 || fail "$guest did not join"
done

for round in $(seq 1 "$ROUNDS"); do
    # Something to restore: a checkpoint written while both guests are in.
    saved="$(grep -c '^\[Session\] host: checkpoint saved' "$work/host.out")"
    deadline=$(($(date +%s) + 30))
    until [ "$(grep -c '^\[Session\] host: checkpoint saved' "$work/host.out")" -gt "$saved" ]; do
        [ "$(date +%s)" -le "$deadline" ] || fail "round $round: the host saved nothing"
        sleep 0.1
    done
    # The guests' logs go on in the same files: only lines after the kill count.
    declare -A before=()
    for guest in "${guests[@]}"; do
        before[$guest]="$(wc -l < "$work/$guest.out")"
    done
    kill_now host
    mv "$work/host.out" "$work/host-$round.out"
    start host --pwk-local-host --pwk-port="$port" "${store[@]}" --pwk-save-dir="$work/saves" --pwk-restore
    wait_for "$work/host.out" '^\[Session\] host listening on port' 20 || fail "round $round: the new host does not listen"
    listening="$(now)"
    for guest in "${guests[@]}"; do
        until tail -n +"$((before[$guest] + 1))" "$work/$guest.out" 2> /dev/null |
            grep -q "^\\[Session\\] $guest connected again, new handshake\$"; do
            awk -v t="$(now)" -v l="$listening" 'BEGIN { exit !(t - l > 5) }' &&
                fail "round $round: $guest began no new handshake"
            sleep 0.02
        done
        took="$(elapsed_since "$listening")"
        echo "round $round: $guest began its handshake $took s after the new host listened"
        awk -v t="$took" -v b="$BACK_SECONDS" 'BEGIN { exit !(t <= b) }' ||
            fail "round $round: $guest took $took s to come back (at most $BACK_SECONDS s)"
    done
    for guest in "${guests[@]}"; do
        wait_for "$work/host.out" "^\\[Session\\] host: peer $guest Ready\$" 3 ||
            fail "round $round: the new host did not see $guest Ready within 3 s"
    done
    echo "round $round: both guests Ready $(elapsed_since "$listening") s after the new host listened"
done
echo "PASS in $(elapsed_since "$began") s"
