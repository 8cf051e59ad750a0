#!/usr/bin/env bash
# The multiplayer road in two windows (run under xvfb-run) over one platform stand-in: the host's game starts it,
# the guest's uses it (PELLOWICK_STANDIN_PORT). Both are driven by the room pilot: sign in, 多人游戏, the host
# opens the store page from the room browser's 创建房间, takes its first slot and creates the room, then hands its
# room code on; the guest types the code, joins and gets ready, the host starts; both reach the store, play a
# short while and leave: the store's departure and the room's both complete, back in the lobby.
# Usage: production_road_test.sh GAME
set -uo pipefail
game="$1"
logs=(host guest)
FAIL_OUT_LINES=20
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
code="$work/room-code"
export PELLOWICK_ROOM_PILOT_CODE="$code" PELLOWICK_ROOM_PILOT_PLAY=8

# The stand-in the host's game starts knows both players: the host's own account first (its game takes that one's
# token), then the guest's, whose game signs in with it over the host's stand-in.
mkdir -p "$XDG_DATA_HOME/pellowick/platform-standin/host"
accounts="$XDG_DATA_HOME/pellowick/platform-standin/host/accounts.json"
printf '{"accounts": [{"id": "host", "token": "host-token", "name": "host"}, {"id": "guest", "token": "guest-token", "name": "guest"}]}\n' > "$accounts"
chmod 600 "$accounts"

PELLOWICK_ROOM_PILOT=host "$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
port="$(sed -n 's/.*the platform stand-in listens on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/host.out" | head -n 1)"
PELLOWICK_ROOM_PILOT=guest PELLOWICK_STANDIN_PORT="$port" PELLOWICK_STANDIN_ACCOUNT=guest PELLOWICK_STANDIN_TOKEN=guest-token \
  "$game" --pwk-profile=guest > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!

wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 90 || fail "the host did not open a room"
wait_for "$work/guest.out" '^pellowick-game: room pilot: pressed ready$' 90 || fail "the guest did not join the room"
for name in host guest; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 90 || fail "the $name did not reach the store"
done
for name in guest host; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: back in the lobby$' 90 || fail "the $name did not leave"
  last="$(grep '^\[LobbyDeparture\] .*result=' "$work/$name.out" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the $name's store departure did not complete: $last"
  last="$(grep '^pellowick-game: \[LobbyDeparture\] .*result=' "$work/$name.err" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the $name's room departure did not complete: $last"
done
for name in guest host; do
  kill -TERM "${pids[$name]}"
  wait "${pids[$name]}"
  status=$?
  unset "pids[$name]"
  [ "$status" -eq 0 ] || fail "the $name ended with status $status"
done
echo "PASS: host and guest reached the store through the lobby and left it with completed departures"
