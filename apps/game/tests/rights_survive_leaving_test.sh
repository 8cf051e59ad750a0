#!/usr/bin/env bash
# The selling right survives leaving (run under xvfb-run): two windows over the machine's one platform stand-in sign
# in as friends, the host creates a room, the guest joins by its code and both reach the store. There the host
# opens the room players panel and turns the guest's 可售卖 toggle on; the guest's window then shows it may sell and
# its own row's toggle on. The guest leaves and comes back in every way a player does, and each time its window
# shows the right again, without the host touching the toggle: killed (kill -9) and started again, closed (SIGTERM,
# the window's close) and started again, 返回大厅 and joining the same room again in the same window. Last the host
# closes its window (its store is saved) and continues the store in a new room: the guest, joining it, may sell
# still, and the host's panel shows the guest's toggle on.
# Usage: rights_survive_leaving_test.sh GAME
set -uo pipefail
game="$1"
logs=(host guest)
FAIL_OUT_LINES=25
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=1

standin_friends

runs=0
start() {  # name rights-plan: a new window of the profile, its earlier logs kept aside
  runs=$(( runs + 1 ))
  [ -f "$work/$1.out" ] && mv "$work/$1.out" "$work/$1-$runs.out" && mv "$work/$1.err" "$work/$1-$runs.err"
  PELLOWICK_ROOM_PILOT="$1" PELLOWICK_ROOM_PILOT_RIGHTS="$2" PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/$1-leaves" \
    "$game" --pwk-profile="$1" > "$work/$1.out" 2> "$work/$1.err" &
  pids[$1]=$!
}
in_store() {  # name
  wait_for "$work/$1.out" '^pellowick-game: room pilot: the store is on screen$' 180 || fail "the $1 did not reach the store"
}
# The last rights line of NAME's log after the line MARK, if given.
rights_of() {  # name [mark]
  sed -n "${2:+/$2/,\$}p" "$work/$1.out" | grep '^pellowick-game: room pilot: rights: ' | tail -n 1
}
# The guest's window shows the right (it may sell, its own row's toggle on) after the line MARK of its log, if given,
# and still 3 s later (a withdrawal the host published meanwhile would have turned it off); so does the host's
# panel, its row of the guest back.
shows_right() {  # road [mark]
  local line="" host_line=""
  for _ in $(seq 1 900); do
    line="$(rights_of guest "${2:-}")"
    [[ "$line" == *"$guest_id=on"*"; may sell: yes" ]] && break
    sleep 0.1
  done
  [[ "$line" == *"$guest_id=on"*"; may sell: yes" ]] ||
    fail "$1: the guest's window does not show the selling right: ${line:-no rights line}"
  sleep 3
  line="$(rights_of guest "${2:-}")"
  [[ "$line" == *"$guest_id=on"*"; may sell: yes" ]] || fail "$1: the guest's window lost the selling right: $line"
  host_line="$(rights_of host)"
  [[ "$host_line" == *"$guest_id=on"* ]] || fail "$1: the host's panel does not show the guest's toggle on: $host_line"
  echo "  $1: the guest's window shows ${line#*rights: }; the host's ${host_line#*rights: }"
}

start host grant
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a room"
start guest watch
in_store host
in_store guest
guest_id="$(sed -n 's/^pellowick-game: the room.s guest plays as \([^ ]*\)$/\1/p' "$work/guest.out" | head -n 1)"
[ -n "$guest_id" ] || fail "the guest was given no player id"
wait_for "$work/host.out" "^pellowick-game: room pilot: pressed the 可售卖 toggle of $guest_id\$" 60 ||
  fail "the host did not turn the guest's toggle on"
wait_for "$work/host.out" "^pellowick-game: room pilot: rights: .*$guest_id=on" 60 || fail "the host's toggle of the guest is not on"
shows_right "granted"

kill -9 "${pids[guest]}"
wait "${pids[guest]}" 2> /dev/null
start guest watch
in_store guest
shows_right "killed and back"

term_within guest 60
start guest rejoin
in_store guest
shows_right "closed and back"

touch "$work/guest-leaves"
wait_for "$work/guest.out" '^pellowick-game: room pilot: joining the room again$' 120 || fail "the guest did not return to the lobby"
wait_for "$work/guest.out" '^pellowick-game: room pilot: (joined the running store|the store is on screen)$' 180 ||
  fail "the guest did not join the room again"
shows_right "返回大厅 and back" 'joining the room again'

# The host continues its store in a new room; it never touches the toggle again.
term_within guest 60
term_within host 90
unset "pids[host]" "pids[guest]"
rm -f "$work/room-code" "$work/guest-leaves"
start host watch
wait_for "$work/host.out" '^pellowick-game: room pilot: pressed continue$' 120 || fail "the host did not continue its store"
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a new room"
start guest watch
in_store host
in_store guest
shows_right "the host continued the store"
wait_for "$work/host.out" "^pellowick-game: room pilot: rights: .*$guest_id=on" 60 ||
  fail "the continued host's toggle of the guest is not on: $(grep 'room pilot: rights' "$work/host.out" | tail -n 1)"
grep -q '可售卖 toggle' "$work/host.out" && fail "the continued host pressed the toggle"
echo "PASS: the guest granted the selling right keeps it when killed, closed, back from 返回大厅 and after the host continued the store"
