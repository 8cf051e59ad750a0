#!/usr/bin/env bash
# Keys typed into the chat stay in the field (run under xvfb-run): a plain window over a fresh data folder signs
# in from the lobby, hosts a room (创建房间, store 1) and starts it alone; in its store it clicks the chat's icon
# and into its input, as a player does, and types "bqe b" with the window's own key events (B is construction
# mode's key, Q and E the hands'). The field must hold the text, construction mode must stay closed, the chat open
# and typing and the lobby's screens put away; once the chat is folded B must open construction mode (the keys are
# the game's again). The window then leaves the room for the lobby and ends on SIGTERM.
# Usage: chat_keys_test.sh GAME
set -uo pipefail
game="$1"
logs=(host)
FAIL_OUT_LINES=30
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
export PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_ALONE=1 PELLOWICK_ROOM_PILOT_CODE="$work/room-code"
export PELLOWICK_ROOM_PILOT_PLAY=1 PELLOWICK_ROOM_PILOT_CHAT_KEYS=1

"$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" '^pellowick-game: room pilot: the store is on screen$' 180 || fail "the window did not reach its store"
wait_for "$work/host.out" '^pellowick-game: room pilot: chat keys: (the field holds|stuck|no window)' 90 ||
  fail "the window did not type into the chat"
typed="$(grep -m 1 '^pellowick-game: room pilot: chat keys: the field holds' "$work/host.out" | sed 's/^pellowick-game: room pilot: chat keys: //')"
[ -n "$typed" ] || fail "the chat was not typed into: $(grep -m 1 'chat keys: stuck\|chat keys: no window' "$work/host.out")"
[[ "$typed" == "the field holds 'bqe b';"* ]] || fail "the keys did not all go to the chat's field: $typed"
[[ "$typed" == *"construction mode closed;"* ]] || fail "a key typed into the chat opened construction mode: $typed"
[[ "$typed" == *"the chat open and typing;"* ]] || fail "the chat did not stay open with the cursor in it: $typed"
[[ "$typed" == *"the lobby's screens put away" ]] || fail "the lobby's screens were drawn over the store: $typed"
wait_for "$work/host.out" '^pellowick-game: room pilot: chat keys: (with the chat folded|stuck)' 60 ||
  fail "B was not pressed once the chat was folded"
grep -q '^pellowick-game: room pilot: chat keys: with the chat folded B opens construction mode: yes$' "$work/host.out" ||
  fail "with nothing focused B did not open construction mode: the check above proves nothing"
room_left host 120
term_within host 60
echo "PASS: chat keys: $typed; folded, B opened construction mode"
