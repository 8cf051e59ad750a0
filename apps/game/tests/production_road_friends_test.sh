#!/usr/bin/env bash
# The multiplayer road through the 好友房间 tab (run under xvfb-run) over the machine's one platform stand-in, whose
# accounts file (written here, each window reading its token there by its profile's name) makes host and guest
# friends; a third account, "stranger", is a friend of the guest only. The host's game starts the
# stand-in and creates its room for friends (好友). The stranger opens the 好友房间 tab and must not see that room;
# then the guest opens the tab, sees it listed and joins it from the list (the code is not typed), gets ready, the
# host starts; both reach the store. There the host clicks the room players launcher, sees the guest's row, opens
# the guest's profile card from it (the stand-in's card drawn in the window: its name, online), closes it and
# clicks 邀请好友, which reaches the guest, its friend (no tip refuses it); both then leave with completed
# departures. The stranger's empty tab says what a friends room needs.
# Usage: production_road_friends_test.sh GAME
set -uo pipefail
game="$1"
logs=(host stranger guest)
FAIL_OUT_LINES=20
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
# The host writes its room code here; the guest and the stranger read the room's id from it to know which listed
# room is the host's, never to join by it.
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=8 PELLOWICK_ROOM_PILOT_FRIENDS=1

# Each has granted the friends scope (user_friends): without it the 好友房间 tab asks the player to authorise
# instead of listing.
mkdir -p "$XDG_DATA_HOME/pellowick/platform-standin"
accounts="$XDG_DATA_HOME/pellowick/platform-standin/accounts.json"
cat > "$accounts" <<'EOF'
{"accounts": [
  {"id": "host", "token": "host-token", "name": "host", "friends": ["guest"], "scopes": ["public_profile", "user_friends"]},
  {"id": "guest", "token": "guest-token", "name": "guest", "friends": ["host", "stranger"],
   "scopes": ["public_profile", "user_friends"]},
  {"id": "stranger", "token": "stranger-token", "name": "stranger", "friends": ["guest"],
   "scopes": ["public_profile", "user_friends"]}
]}
EOF
chmod 600 "$accounts"

PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_SOCIAL=1 "$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
port="$(sed -n 's/.*the platform stand-in listens on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/host.out" | head -n 1)"
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a room"
grep -q '^pellowick-game: room pilot: chose 好友$' "$work/host.out" || fail "the host's room is not for friends"
room="$(sed -n 's/^pellowick-game: room pilot: in room \([^ ]*\) .*/\1/p' "$work/host.out" | head -n 1)"

# signed_in NAME ROLE: the game on profile NAME (the account NAME on the stand-in the host's game started).
signed_in() {
  PELLOWICK_ROOM_PILOT="$2" "$game" --pwk-profile="$1" > "$work/$1.out" 2> "$work/$1.err" &
  pids[$1]=$!
  wait_for "$work/$1.out" "the platform stand-in listens on 127\\.0\\.0\\.1:$port " 120 || fail "the $1 did not find the host's stand-in"
}

# Not the host's friend: the tab settles after a refresh of its own without the room.
signed_in stranger onlooker
verdict='^pellowick-game: room pilot: the 好友房间 tab shows the host'"'"'s room [^ ]+: '
wait_for "$work/stranger.out" "$verdict" 120 || fail "the stranger's 好友房间 tab did not settle"
grep -q "^pellowick-game: room pilot: the 好友房间 tab shows the host's room $room: no\$" "$work/stranger.out" ||
  fail "the stranger's 好友房间 tab shows the host's room"
echo "the stranger's tab: $(grep 'the 好友房间 tab lists: ' "$work/stranger.out" | tail -n 1 | sed 's/.*room pilot: //')"
# With no friend's room listed, the tab says what a friends room needs.
grep -qF '双方需授权好友信息，且房主已选择「好友」' "$work/stranger.out" || fail "the stranger's empty 好友房间 tab says nothing"
kill -TERM "${pids[stranger]}"
ends_within stranger 60

# The host's friend: the room is listed and joined from its row; it stays in the store until the host has met it.
export PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/social-done"
signed_in guest guest
wait_for "$work/guest.out" '^pellowick-game: room pilot: pressed the listed room ' 120 ||
  fail "the guest did not join from the 好友房间 tab"
grep -q "^pellowick-game: room pilot: the 好友房间 tab lists: .*$room " "$work/guest.out" ||
  fail "the guest's 好友房间 tab did not list room $room"
echo "the guest's tab: $(grep 'the 好友房间 tab lists: ' "$work/guest.out" | tail -n 1 | sed 's/.*room pilot: //')"
grep -q '^pellowick-game: room pilot: pasted the room code' "$work/guest.out" && fail "the guest typed the room code"
wait_for "$work/guest.out" '^pellowick-game: room pilot: pressed ready$' 120 || fail "the guest did not enter the room"
for name in host guest; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 120 || fail "the $name did not reach the store"
done
# The host meets the room: the roster, the guest's profile card, its close, 邀请好友.
wait_for "$work/host.out" '^pellowick-game: room pilot: (met|did not meet) the room' 180 || fail "the host's room social plan did not end"
grep -q '^pellowick-game: room pilot: met the room' "$work/host.out" || fail "the host did not meet the room's players"
grep -q '^pellowick-game: input pilot: the profile card of .* is on screen: guest (在线)$' "$work/host.out" ||
  fail "the host saw no profile card of the guest"
grep -q '^pellowick-game: input pilot: closed the profile card' "$work/host.out" || fail "the host's profile card did not close"
wait_for "$work/guest.out" "^pellowick-game: the platform stand-in delivered an invitation from host to room $room\$" 30 ||
  fail "the host's invitation did not reach the guest"
grep -q '^pellowick-game: input pilot: 邀请好友 answered with no tip$' "$work/host.out" ||
  fail "the host's invitation to its friend was answered with a refusal: $(grep -m 1 '邀请好友 answered' "$work/host.out")"
echo "the host's room: $(grep 'finished: room social: ' "$work/host.out" | tail -n 1 | sed 's/.*room social: //')"
touch "$work/social-done"
for name in guest host; do
  room_left "$name" 120
done
for name in guest host; do
  kill -TERM "${pids[$name]}"
  ends_within "$name" 60
done
echo "PASS: the guest joined the host's friends room $room from the 好友房间 tab, the stranger did not see it, the host opened the guest's profile card and invited friends, both left"
