#!/usr/bin/env bash
# Two windows' social play in one room (run under xvfb-run) over the machine's one platform stand-in: the host's
# game starts it and creates the room, the guest (in a virtual display of its own, so the host keeps its focus and
# the mouse it aims with) joins by the room code; both reach the store through the lobby, its bindings joining the
# application's scope of the gameplay scene. There the room pilot's
# fight plans play with the windows' own keys and clicks: the host takes the broom and swings at the guest's figure
# until its scene shows the figure lying; the guest's own window presents its knock-down, it stands up, opens the
# chat with Enter and sends a line with Enter, then presses Enter on a second line within 1.5 s: its screen shows
# the client's pause text and that line is never sent (the host's judgement counts one chat send of the guest).
# Then the host opens the room players panel, whose guest row shows the guest's avatar downloaded from the
# stand-in's image host, and kicks the guest from it: the stand-in's room no longer lists the guest while the
# guest's game still runs.
# Usage: two_windows_social_test.sh GAME XVFB_RUN
set -uo pipefail
game="$1"
xvfb="$2"
logs=(host guest)
FAIL_OUT_LINES=25
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=1 PELLOWICK_ROOM_PILOT_SOCIAL=fight
export PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/social-done" PELLOWICK_ROOM_PILOT_KICK_WHEN="$work/chatted"

# The host, the guest and an observer that only reads the stand-in's room list.
standin_friends '{"id": "observer", "token": "observer-token", "name": "observer", "friends": [], "scopes": ["public_profile"]}'

PELLOWICK_ROOM_PILOT=host "$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
port="$(sed -n 's/.*the platform stand-in listens on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/host.out" | head -n 1)"
# In its own display the guest's game is the child of the display's wrapper: it writes its own id to be signalled.
PELLOWICK_ROOM_PILOT=guest "$xvfb" -a -s "-screen 0 1280x720x24" bash -c 'echo $$ > "$0"; exec "$@"' "$work/guest.pid" \
  "$game" --pwk-profile=guest > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
guest_first() {  # the guest's game goes first, so its display's wrapper ends by itself
  [ -s "$work/guest.pid" ] && kill -9 "$(cat "$work/guest.pid")" 2> /dev/null
  cleanup
}
trap guest_first EXIT
wait_for "$work/guest.pid" '^[0-9]+$' 60 || fail "the guest's display did not start"
guest_game="$(cat "$work/guest.pid")"
wait_for "$work/guest.out" "the platform stand-in listens on 127\\.0\\.0\\.1:$port " 120 || fail "the guest did not find the host's stand-in"
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a room"
room="$(sed -n 's/^pellowick-game: room pilot: in room \([^ ]*\) .*/\1/p' "$work/host.out" | head -n 1)"
for name in host guest; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 120 || fail "the $name did not reach the store"
  # The store's bindings (settings, room buttons, counters, interaction) are a group of the gameplay scene's scope.
  grep -q "^pellowick-game: the store's bindings joined the application's scene scope$" "$work/$name.out" ||
    fail "the $name's store bindings did not join the application's scope of its scene"
done

# The swing: each window from its own presentation.
wait_for "$work/host.out" '^pellowick-game: input pilot: sees .* knocked down: ' 240 || fail "the host did not knock the guest down"
wait_for "$work/guest.out" '^pellowick-game: input pilot: its own window presents its knock-down' 30 ||
  fail "the guest's window did not present its knock-down"
grep -h -E 'input pilot: (sees .* knocked down|its own window presents)' "$work/host.out" "$work/guest.out" | sed 's/.*input pilot: /  /'

# The chat: one line sent with Enter, the second within the pause held back by the client.
wait_for "$work/guest.out" '^pellowick-game: input pilot: the screen shows "发送太快，请稍后再试"; the second line stays in the input, not sent$' 120 ||
  fail "the guest's second chat send was not held back with the pause text"
wait_for "$work/guest.out" '^pellowick-game: input pilot: Escape stopped the typing and folded the chat up$' 30 ||
  fail "the guest's Escape did not fold the chat up"
grep -h -E 'input pilot: (typed|the screen shows|Escape)' "$work/guest.out" | sed 's/.*input pilot: /  /'
touch "$work/chatted"
wait_for "$work/host.out" '^pellowick-game: input pilot: the chat holds ' 60 || fail "the host heard no chat of the guest"
heard="$(sed -n 's/^pellowick-game: input pilot: the chat holds //p' "$work/host.out" | tail -n 1)"
[[ "$heard" =~ ^1\ line\(s\)\ of\ .*\;\ 1\ chat\ send\(s\)\ of\ it\ reached\ the\ host$ ]] ||
  fail "the host's chat: $heard (one line and one send expected)"
echo "  the host's chat holds $heard"

# The kick: the host's roster, then the stand-in's room, while the guest's game runs on.
wait_for "$work/host.out" '^pellowick-game: input pilot: the roster.s row of .* shows its avatar picture 64x64 \(the placeholder hidden\)$' 60 ||
  fail "the host's roster did not show the guest's avatar from the stand-in"
grep -h 'input pilot: the roster.s row of ' "$work/host.out" | sed 's/.*input pilot: /  /'
wait_for "$work/host.out" '^pellowick-game: input pilot: kicked ' 90 || fail "the host did not kick the guest"
members() {  # the names of the room's members on the stand-in, as the observer lists its rooms
  python3 - "$port" "$room" <<'EOF'
import json, socket, struct, sys
port, room = int(sys.argv[1]), sys.argv[2]
s = socket.create_connection(("127.0.0.1", port), timeout=10)
def ask(n, op, **fields):
    body = json.dumps(dict(id=n, op=op, **fields)).encode()
    s.sendall(struct.pack(">I", len(body)) + body)
    while True:
        head = b""
        while len(head) < 4:
            head += s.recv(4 - len(head))
        size = struct.unpack(">I", head)[0]
        data = b""
        while len(data) < size:
            data += s.recv(size - len(data))
        answer = json.loads(data)
        if answer.get("id") == n:
            return answer
ask(1, "login", account="observer", token="observer-token")
for listed in ask(2, "rooms.list").get("rooms", []):
    if listed.get("roomId") == room:
        print(",".join(p.get("name", "") for p in listed.get("players", [])))
        break
else:
    print("-")
EOF
}
listed=""
for _ in $(seq 1 100); do
  listed="$(members)"
  [[ ",$listed," == *",guest,"* ]] || break
  sleep 0.1
done
[[ ",$listed," == *",host,"* && ",$listed," != *",guest,"* ]] || fail "the stand-in's room $room lists '$listed'"
kill -0 "$guest_game" 2> /dev/null || fail "the guest's game ended with its kick"
echo "  the stand-in's room $room lists: $listed; the guest's game still runs"
touch "$work/social-done"
kill -TERM "${pids[host]}"
ends_within host 60
echo "PASS: the host knocked the guest down (both windows showed it), the guest's second chat send within the pause was held back on its screen and never reached the host, the kicked guest left the stand-in's room while its game ran on"
