#!/usr/bin/env bash
# Friends meet from the lobby (run under xvfb-run): two plain windows on one display, each on a profile of its own,
# started together over a fresh data folder with no accounts file and no stand-in variable. They share one platform
# stand-in (one starts it detached, the other finds it), each profile gets its own account there (the accounts file
# is made 0600 and lists both), both sign in; the room pilot has the host create a room (创建房间) and hand its code
# on, the guest types the code in the lobby and joins, and both reach the store. Only the window with the focus
# captures the mouse and can turn, so the test gives the focus to one window, then the other, as a player clicking
# into each would (FOCUS, game-window-focus): each in its turn looks at the other's figure until its name plate
# shows the other account's display name (its profile's name, not its player id and not 玩家). Both stay in the
# store until both have looked, then leave. The stand-in outlives both windows and ends once its runtime file no
# longer names it. Each window keeps its frame of the room's lobby page before the store starts and of its store
# once that is on screen (under ARTIFACTS/host and ARTIFACTS/guest): the store's frame may keep little of the
# lobby's, least of all where the room panel was, so a lobby view still drawn over the store fails. The host's
# room is for friends (好友: its sign-in authorises the friends information), but the two are not friends on the
# platform: the host's 邀请好友 (the room social plan, after its look) says what is needed.
# With `refused STANDIN` a plain window finds a stand-in (started here, named by the runtime file) that refuses its
# log-in: the sign-in fails and the lobby says why on screen (a tip with the refusal's text, also printed).
# Usage: lobby_friends_test.sh GAME meet FOCUS [ARTIFACTS] | lobby_friends_test.sh GAME refused STANDIN
set -uo pipefail
game="$1"
mode="${2:-meet}"
logs=(host guest)
FAIL_OUT_LINES=20
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=6 PELLOWICK_ROOM_PILOT_LOOK=1
export PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/both-looked"
standin="$XDG_DATA_HOME/pellowick/platform-standin"
daemon_pid() { sed -n 's/.*"pid": *\([0-9]*\).*/\1/p' "$standin/daemon.json" 2> /dev/null; }

if [ "$mode" = refused ]; then
  logs=(host)
  mkdir -p -m 700 "$standin"
  # The window's probe is answered as any unknown log-in is; its own log-in then meets the scripted refusal.
  "$3" --state "$standin" --port 0 --runtime-file "$standin/daemon.json" --fault login=12:2 > "$work/standin.out" &
  pids[standin]=$!
  wait_for "$work/standin.out" '^listening [0-9]+$' 30 || fail "the stand-in did not start"
  "$game" --pwk-profile=host --pwk-lobby-pilot=1 > "$work/host.out" 2> "$work/host.err" &
  pids[host]=$!
  wait_for "$work/host.out" 'the platform stand-in listens on .*(already running)' 60 || fail "the window did not find the stand-in"
  wait_for "$work/host.out" '^pellowick-game: lobby: the sign-in failed: injected failure' 90 ||
    fail "the refused sign-in did not say why"
  grep -q 'pilot: pressed single player' "$work/host.out" && fail "the window went on without an account"
  echo "PASS: $(grep -m 1 'the sign-in failed' "$work/host.out" | sed 's/^pellowick-game: lobby: //')"
  exit 0
fi

[ "$mode" = meet ] || { echo "usage: lobby_friends_test.sh GAME meet FOCUS | GAME refused STANDIN"; exit 2; }
focus="$3"
artifacts="${4:-$work/artifacts}"
declare -A social=([host]=1 [guest]=0) friends=([host]=1 [guest]=0)
for name in host guest; do
  mkdir -p "$artifacts/$name"
  rm -f "$artifacts/$name"/room-*.png
  PELLOWICK_ROOM_PILOT="$name" PELLOWICK_ROOM_PILOT_SHOTS="$artifacts/$name" PELLOWICK_ROOM_PILOT_SOCIAL="${social[$name]}" \
    PELLOWICK_ROOM_PILOT_FRIENDS="${friends[$name]}" \
    "$game" --pwk-profile="$name" > "$work/$name.out" 2> "$work/$name.err" &
  pids[$name]=$!
done
for name in host guest; do
  wait_for "$work/$name.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the $name found no stand-in"
done
port() { sed -n 's/.*the platform stand-in listens on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/$1.out" | head -n 1; }
[ "$(port host)" = "$(port guest)" ] || fail "the windows use two stand-ins: $(port host) and $(port guest)"
[ "$(cat "$work"/*.out | grep -c 'stand-in listens .*(started by this game)')" -eq 1 ] ||
  fail "not exactly one window started the stand-in"
pid="$(daemon_pid)"
[ -n "$pid" ] && kill -0 "$pid" 2> /dev/null || fail "the runtime file names no running stand-in"
[ "$(stat -c %a "$standin/accounts.json")" = 600 ] || fail "the accounts file is not 0600"
for name in host guest; do
  grep -q "\"id\":\"$name\"" "$standin/accounts.json" || fail "the accounts file does not list $name"
done

wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open a room"
wait_for "$work/guest.out" '^pellowick-game: room pilot: pasted the room code' 120 || fail "the guest did not type the code"
wait_for "$work/guest.out" '^pellowick-game: room pilot: pressed ready$' 120 || fail "the guest did not join the room"
for name in host guest; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 120 || fail "the $name did not reach the store"
done
# Each window's store frame shows its store, not the room's lobby page drawn over it.
shots=""
for name in host guest; do
  store_not_under_lobby "$name" "$artifacts/$name"
  shots="$shots, the $name's store keeps $kept room panel pixels"
done
# Each window's plate of the other: wherever it shows (not hidden), the host's of the guest (its id as the room
# gave it) says guest and the guest's of the host says host, never an id or 玩家.
guest_id="$(sed -n 's/^pellowick-game: the room.s guest plays as \([^ ]*\)$/\1/p' "$work/guest.out" | head -n 1)"
[ -n "$guest_id" ] || fail "the guest was given no player id"
declare -A other=([host]=guest [guest]=host)
# Every plate the window said: id=text, one a line.
plates() { sed -n 's/^pellowick-game: \(input pilot: finished: \)\{0,1\}sees plates \([^;]*\);.*/\2/p' "$work/$1.out" | tr ',' '\n' | grep -v '^-$' | sort -u; }
# One window at a time has the focus: it turns to the other's figure until its plate shows; then the other does.
for name in host guest; do
  "$focus" "${pids[$name]}" 60 > "$work/focus-$name.log" 2>&1 ||
    fail "the $name's window could not be given the focus: $(cat "$work/focus-$name.log")"
  wait_for "$work/$name.out" '^pellowick-game: room pilot: (looked at|did not see) the other player' 180 ||
    fail "the $name did not look for the other player once it had the focus"
  grep -q '^pellowick-game: room pilot: looked at the other player' "$work/$name.out" ||
    fail "the $name did not see the other player's plate: $(grep -m 1 'input pilot: step .* failed' "$work/$name.out")"
  grep -Eq "^pellowick-game: input pilot: finished: sees plates ([^;]*,)?[^,;=]+=${other[$name]}[,;]" "$work/$name.out" ||
    fail "the $name's window did not show the ${other[$name]}'s name on its plate: $(grep -m 1 'finished: sees plates' "$work/$name.out")"
done
while IFS= read -r plate; do
  [ -z "$plate" ] && continue
  [ "${plate%%=*}" = "$guest_id" ] || fail "the host saw a plate of a player who is not the guest: $plate"
  [[ "${plate#*=}" =~ ^(hidden|guest)$ ]] || fail "the host's plate of the guest shows ${plate#*=}, not its name guest"
done <<< "$(plates host)"
while IFS= read -r plate; do
  [ -z "$plate" ] && continue
  [ "${plate%%=*}" != "$guest_id" ] || fail "the guest saw a plate over itself: $plate"
  [[ "${plate#*=}" =~ ^(hidden|host)$ ]] || fail "the guest's plate of the host shows ${plate#*=}, not its name host"
done <<< "$(plates guest)"
seen_by() { grep -m 1 '^pellowick-game: input pilot: finished: sees plates' "$work/$1.out" | sed 's/^pellowick-game: input pilot: finished: sees plates \([^;]*\);.*/\1/'; }
named="the host's plates $(seen_by host), the guest's $(seen_by guest)"
# Friends are made on the platform: the host, who has none there, is told what is needed instead of inviting nobody.
wait_for "$work/host.out" '^pellowick-game: input pilot: 邀请好友 answered' 120 || fail "the host's 邀请好友 was not answered"
grep -q '^pellowick-game: input pilot: 邀请好友 answered: 还没有可邀请的好友：双方需在 ZadEzi 互为好友并授权好友信息，也可复制房间码邀请。$' \
  "$work/host.out" || fail "the host's 邀请好友 did not say what is needed: $(grep -m 1 '邀请好友 answered' "$work/host.out")"
touch "$work/both-looked"
for name in guest host; do
  room_left "$name" 120
  # The lobby's screens come back with their backdrop once the room is left.
  wait_for "$work/$name.out" '^pellowick-game: lobby: the backdrop (shows|is missing)$' 30 ||
    fail "the $name's lobby screens did not come back"
  grep -q '^pellowick-game: lobby: the backdrop shows$' "$work/$name.out" || fail "the $name's lobby came back without its backdrop"
done
for name in guest host; do
  ! grep -q 'no platform stand-in account\|the sign-in failed' "$work/$name.out" "$work/$name.err" ||
    fail "the $name's sign-in failed"
  kill -TERM "${pids[$name]}"
  ends_within "$name" 60
done

# Both windows are gone; the stand-in stays for the next one, and ends once its runtime file is removed.
kill -0 "$pid" 2> /dev/null || fail "the stand-in ended with the windows"
rm "$standin/daemon.json"
for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && fail "the stand-in outlived its runtime file"
echo "PASS: two plain windows shared the stand-in on port $(port host), met by room code, reached the store (the lobby put away${shots}) and each saw the other's name ($named)"
