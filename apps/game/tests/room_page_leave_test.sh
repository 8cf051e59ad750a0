#!/usr/bin/env bash
# The room page's player list follows a player who leaves (run under xvfb-run): three windows on their own
# profiles share the platform stand-in; the host creates a room for three and hands its code on, two guests type
# it; "stayer" gets ready, "quitter" presses 退出 in the room page once all three are listed there. The host's room
# page, waiting for the start, lists all three, then, without anyone pressing anything, only the two who stayed.
# Usage: room_page_leave_test.sh GAME
set -uo pipefail
game="$1"
logs=(host stayer quitter)
FAIL_OUT_LINES=15
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAYERS=3

PELLOWICK_ROOM_PILOT=host "$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a room"
for name in stayer quitter; do
  quit=0
  [ "$name" = quitter ] && quit=3
  PELLOWICK_ROOM_PILOT=guest PELLOWICK_ROOM_PILOT_QUIT="$quit" "$game" --pwk-profile="$name" \
    > "$work/$name.out" 2> "$work/$name.err" &
  pids[$name]=$!
done
wait_for "$work/quitter.out" '^pellowick-game: room pilot: pressed 退出 in the room page$' 180 ||
  fail "the quitter did not leave the room page"
lists='^pellowick-game: room pilot: the room page lists 店铺伙伴  '
wait_for "$work/host.out" "${lists}3/" 60 || fail "the host's room page never listed all three"
# Then, the quitter gone, the two who stayed (the list said last, once it changed after the quitter left).
last_list() { grep -E "$lists" "$work/host.out" | tail -n 1; }
for _ in $(seq 1 600); do
  [[ "$(last_list)" == *quitter* ]] || break
  sleep 0.1
done
last="$(last_list)"
[[ "$last" == *quitter* ]] && fail "the host's room page still lists the quitter a minute after it left: $last"
[[ "$last" == *"2/4"*host*stayer* ]] || fail "the host's room page does not list the two who stayed: $last"
echo "the host's room page: $(grep -E "$lists" "$work/host.out" | sed 's/.*lists //' | tr '\n' ';')"
for name in host stayer quitter; do
  kill -TERM "${pids[$name]}"
  ends_within "$name" 60
done
echo "PASS: the host's room page dropped the player who left from its list"
