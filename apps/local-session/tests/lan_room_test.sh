#!/usr/bin/env bash
# A local-network room of separate processes on 127.0.0.1: a host and two guests that find it by search
# (one row "Shop 1/4 等待中", then "Shop 2/4 等待中"), join and reach Ready; the host starts gameplay once both
# are Ready, and a third guest's search then shows "Shop 3/4 营业中". Every process agrees on the counter; when
# the host is killed every guest reports the lost room with its text and ends. Command lines that would aim
# the room elsewhere are refused first.
#
#   lan_room_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: lan_room_test.sh PATH-TO-pellowick-local-session}"
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=60

# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"

# 1. Refused command lines: exit code 2 before any socket is opened.
refused=(
    "--pwk-lan-join=0.0.0.0 --pwk-player-id=g"
    "--pwk-lan-join=224.0.0.1:47741 --pwk-player-id=g"
    "--pwk-lan-join=127.0.0.1:70000 --pwk-player-id=g"
    "--pwk-lan-join --pwk-player-id=g --pwk-lan-discovery=0.0.0.0"
    "--pwk-lan-join --pwk-player-id=g --pwk-lan-discovery=239.1.2.3"
    "--pwk-lan-join=127.0.0.1 --pwk-player-id=g --pwk-lan-discovery=127.0.0.1"
    "--pwk-lan-join"
    "--pwk-lan-host=255.255.255.255"
    "--pwk-lan-host=127.0.0.1:80"
    "--pwk-lan-host --pwk-lan-discovery=127.255.255.255"
    "--pwk-lan-host --pwk-lan-join --pwk-player-id=g"
    "--pwk-lan-host --pwk-guest-count=4"
    "--pwk-local-host --pwk-lan-room=Shop"
)
for line in "${refused[@]}"; do
    # shellcheck disable=SC2086
    timeout 10 "$APP" $line > /dev/null 2>&1
    code=$?
    [ "$code" -eq 2 ] || fail "'$line' exited with $code, not 2"
done

# 2. The host on a free port of 127.0.0.1, waiting for two guests.
start host --pwk-lan-host=127.0.0.1:0 --pwk-lan-room=Shop --pwk-guest-count=2
wait_for "$work/host.out" '^\[Session\] host hosting room Shop at 127\.0\.0\.1:[0-9]+$' 15 ||
    fail "the host did not open its room"
port="$(grep -Eo 'hosting room Shop at 127\.0\.0\.1:[0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
echo "host listens on 127.0.0.1:$port"

# 3. Two guests, one after the other, find the room waiting by search and reach Ready.
guest_args=(--pwk-lan-join --pwk-port="$port" --pwk-lan-room=Shop --pwk-submit-seconds=8)
players=1
for name in guest-1 guest-2; do
    start "$name" "${guest_args[@]}" --pwk-player-id="$name"
    wait_for "$work/$name.out" "^\[Session\] $name found room Shop $players/4 等待中 at 127\.0\.0\.1:$port/[0-9a-f]{32}$" 10 ||
        fail "$name did not find the room with $players/4 等待中"
    wait_for "$work/$name.out" "^\[Session\] $name Ready$" 20 || fail "$name did not reach Ready"
    players=$((players + 1))
done
for name in host guest-1 guest-2; do
    wait_for "$work/$name.out" "^\[Session\] $name gameplay started" 10 || fail "$name did not start gameplay"
done
echo "host and two guests Ready, gameplay started ($(elapsed_since "$began") s)"

# 4. Once the day has started, a third guest's search shows the room open.
start guest-3 "${guest_args[@]}" --pwk-player-id=guest-3
wait_for "$work/guest-3.out" "^\[Session\] guest-3 found room Shop 3/4 营业中 at " 10 ||
    fail "guest-3 did not find the room with 3/4 营业中"
wait_for "$work/guest-3.out" '^\[Session\] guest-3 Ready$' 20 || fail "guest-3 did not reach Ready"

# 5. The guests add to the counter for a while; every process settles on the same revision.
wait_settled 3 30 guest-1 guest-2 guest-3 || fail "the commits did not settle on every process"
echo "all agree on revision $revision ($(elapsed_since "$began") s)"

# 6. The host is killed: every guest reports the lost room and ends on its own, Ready and on the same state.
kill_now host
for name in guest-1 guest-2 guest-3; do
    wait_for "$work/$name.out" "^\[Session\] $name room disconnected: .*局域网连接已断开。" 15 ||
        fail "$name did not report the lost room"
done
for name in guest-1 guest-2 guest-3; do
    finish "$name" || fail "$name exited with code $?"
done
finals="$(cat "$work"/guest-*.out | grep -E '^\[Session\] final ')"
echo "$finals"
[ "$(echo "$finals" | wc -l)" -eq 3 ] || fail "not every guest printed its final line"
echo "$finals" | grep -vq "ready=yes revision=$revision " && fail "a guest ended on another state"
echo "PASS in $(elapsed_since "$began") s"
