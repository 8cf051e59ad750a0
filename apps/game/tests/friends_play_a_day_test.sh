#!/usr/bin/env bash
# Friends play a day from the lobby to the next day's vote (run under xvfb-run) over the machine's one platform
# stand-in: the host's game starts it and creates a room, the guest (in a virtual display of its own, so each keeps
# its focus and the mouse it aims with) joins by the room code; both reach the store, its frame not the lobby's room
# page. Then each window plays with its own keys and clicks (the room pilot's day plan): the host answers the
# boss's call, opens the day at the door panel and turns the guest's 可售卖 toggle on in the room players panel;
# the guest's store then lets it sell, and it stocks the fridge from the juice box, prices the juice with the gun,
# takes the counter and serves a customer by hand (the payment item seen drawn in the customer's hand before its
# click), and on until closing. Both windows show the day's summary, the guest votes with 进入下一天, the host's
# button shows that vote, the host votes, and both windows' HUDs show day 2's preparation.
# Usage: friends_play_a_day_test.sh GAME XVFB_RUN [ARTIFACTS]
set -uo pipefail
game="$1"
xvfb="$2"
logs=(host guest)
FAIL_OUT_LINES=30
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
artifacts="${3:-$work/artifacts}"
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=1 PELLOWICK_ROOM_PILOT_DAY=1
export PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/both-played"
# Both stores' business day, the same in both windows (a room refuses a guest whose day differs).
day=(--pwk-lobby-day-seconds=180)
pilot='^pellowick-game: input pilot: '

standin_friends
for name in host guest; do
  mkdir -p "$artifacts/$name"
  rm -f "$artifacts/$name"/room-*.png "$artifacts/$name"/game-pilot-*.png
done

PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_SHOTS="$artifacts/host" "$game" --pwk-profile=host "${day[@]}" \
  > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
# In its own display the guest's game is the child of the display's wrapper: it writes its own id to be signalled.
PELLOWICK_ROOM_PILOT=guest PELLOWICK_ROOM_PILOT_SHOTS="$artifacts/guest" \
  "$xvfb" -a -s "-screen 0 1280x720x24" bash -c 'echo $$ > "$0"; exec "$@"' "$work/guest.pid" \
  "$game" --pwk-profile=guest "${day[@]}" > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
guest_first() {  # the guest's game goes first, so its display's wrapper ends by itself
  [ -s "$work/guest.pid" ] && kill -9 "$(cat "$work/guest.pid")" 2> /dev/null
  cleanup
}
trap guest_first EXIT
wait_for "$work/guest.pid" '^[0-9]+$' 60 || fail "the guest's display did not start"
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a room"
wait_for "$work/guest.out" '^pellowick-game: room pilot: pressed ready$' 120 || fail "the guest did not join the room"
for name in host guest; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 120 || fail "the $name did not reach the store"
  store_not_under_lobby "$name" "$artifacts/$name"
  echo "  the $name's store frame keeps $kept room panel pixels of its lobby page"
done

# The host's morning: the call answered, the day opened, the guest's toggle turned on.
step() {  # name regex seconds what
  wait_for "$work/$1.out" "$2" "$3" || fail "$4: $(grep -m 1 -E "${pilot}step .* failed" "$work/$1.out")"
  grep -m 1 -E "$2" "$work/$1.out" | sed 's/^pellowick-game: [a-z ]*: /  '"$1"': /'
}
step host "${pilot}answers the boss's phone" 180 "the host did not answer the boss's call"
step host "${pilot}step open-the-day done$" 60 "the host did not open the day"
step host "${pilot}the 可售卖 toggle of .* shows on" 300 "the host did not turn the guest's 可售卖 toggle on"
guest_id="$(sed -n 's/^pellowick-game: the room.s guest plays as \([^ ]*\)$/\1/p' "$work/guest.out" | head -n 1)"
[ -n "$guest_id" ] || fail "the guest was given no player id"
grep -q "${pilot}the 可售卖 toggle of $guest_id shows on" "$work/host.out" ||
  fail "the host's toggle is not the guest's: $(grep -m 1 '可售卖 toggle of' "$work/host.out")"
# The guest's day: allowed to sell, stocked, priced, a sale by hand.
step guest "${pilot}may sell now" 60 "the guest's store did not let it sell"
step guest "${pilot}sold by hand: " 600 "the guest served no customer by hand"
# Both see the summary; the guest votes, the host after its button shows that vote; both reach day 2.
for name in guest host; do
  step "$name" "${pilot}the day summary shows: " 400 "the $name's window showed no day summary"
done
step guest "${pilot}voted for the next day: " 60 "the guest's vote was not counted"
step host "${pilot}the button shows another vote: .*\(1/2\)" 60 "the host's summary did not show the guest's vote"
step host "${pilot}voted for the next day: " 60 "the host's vote was not counted"
for name in host guest; do
  step "$name" "${pilot}finished: day 2 in preparation" 60 "the $name's window did not show day 2"
  wait_for "$work/$name.out" '^pellowick-game: room pilot: played the day to the next$' 30 ||
    fail "the $name's day plan did not end well"
done
grep -q "${pilot}voted for the next day: 1 of 2 votes" "$work/guest.out" ||
  fail "the guest's vote was not the first of two: $(grep -m 1 'voted for the next day' "$work/guest.out")"
# Each window mirrored the guest's vote first, starting the countdown, and day 2 before the countdown ran out: the
# host's vote made it.
for name in host guest; do
  went="$(sed -n 's/.*finished: day 2 .*the vote went \(.*\) (this player .*/\1/p' "$work/$name.out" | head -n 1)"
  before="${went%%, day 2*}"
  last="${before##*, }"
  [[ ", $went," == *", $guest_id 10s, "*"day 2,"* && "$last" =~ ^$guest_id\ ([0-9]+)s$ ]] &&
    [ "${BASH_REMATCH[1]}" -ge 2 ] ||
    fail "the $name's window saw the vote go: $went (the guest's vote first, then day 2 before the countdown's end)"
  echo "  $name: the vote went $went"
done
touch "$work/both-played"
for name in guest host; do
  room_left "$name" 120
done
echo "PASS: the host opened the day and granted 可售卖, the guest stocked, priced and sold by hand, both saw the summary and voted, both reached day 2"
