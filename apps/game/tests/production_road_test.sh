#!/usr/bin/env bash
# The multiplayer road in two windows (run under xvfb-run) over the machine's one platform stand-in: the host's game
# starts it, the guest's finds it; each signs in with an account of its own there. Both are driven by the room pilot: sign in, 多人游戏, the host
# opens the store page from the room browser's 创建房间, takes its first slot and creates the room, then hands its
# room code on; the guest types the code, joins and gets ready, the host starts; both reach the store, play a
# short while (the guest opens the room players panel there and its 复制房间码 puts the room's code on the
# clipboard) and leave: the store's departure and the room's both complete, back in the lobby.
# With `close` the host's window is closed mid-day instead (SIGTERM, the window's close request), about 2 s after
# the host served a customer at the counter (the room pilot's sale, through the window's own input): the room is
# left in stages (personal, checkpoint with its save line, network) before the game ends, the guest is told the
# room closed and returns to the lobby, whose landing page says so, and the host started again (alone) resumes its
# store from that save: the room pilot's "the store holds" line shows the same sales count (sales=, the store's
# paid checkouts), takings and cash, and the same personal progress (the manual checkout, experience and labor
# the room's personal session saved); a second close while the room is being left quits at once.
# The sale needs XVFB_RUN: the guest's window then runs in a display of its own, so the host's keeps the focus (and
# the mouse) its pilot plays with; without it the close comes 3 s into the day and nothing is sold.
# Usage: production_road_test.sh GAME [close [XVFB_RUN]]
set -uo pipefail
game="$1"
mode="${2:-leave}"
xvfb="${3:-}"
logs=(host guest)
[ "$mode" = close ] && logs+=(again)
FAIL_OUT_LINES=20
FAIL_ERR_LINES=8
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
code="$work/room-code"
export PELLOWICK_ROOM_PILOT_CODE="$code" PELLOWICK_ROOM_PILOT_PLAY=8


[ "$mode" = close ] && export PELLOWICK_ROOM_PILOT_PLAY=600  # nobody leaves by themselves
host_play="${PELLOWICK_ROOM_PILOT_PLAY}"
sale=no
[ "$mode" = close ] && [ -n "$xvfb" ] && sale=yes
[ "$sale" = yes ] && sell=1 || sell=0

PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_SELL="$sell" "$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
port="$(sed -n 's/.*the platform stand-in listens on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/host.out" | head -n 1)"
guest_game=()
# In its own display the guest's game is the child of the display's wrapper: it writes its own id to be signalled.
[ "$sale" = yes ] && guest_game=("$xvfb" -a -s "-screen 0 1280x720x24" bash -c 'echo $$ > "$0"; exec "$@"' "$work/guest.pid")
# On the plain road the guest copies the room code from the room players panel in the store.
copy=0
[ "$mode" = close ] || copy=1
PELLOWICK_ROOM_PILOT=guest PELLOWICK_ROOM_PILOT_COPY="$copy" "${guest_game[@]}" "$game" --pwk-profile=guest \
  > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
if [ "$sale" = yes ]; then
  # At the end the guest's game goes first, so its display's wrapper ends by itself and takes the display along.
  guest_first() {
    if [ -n "${pids[guest]:-}" ] && [ -s "$work/guest.pid" ]; then
      kill -9 "$(cat "$work/guest.pid")" 2> /dev/null
      wait "${pids[guest]}" 2> /dev/null
      unset "pids[guest]"
    fi
    cleanup
  }
  trap guest_first EXIT
  wait_for "$work/guest.pid" '^[0-9]+$' 60 || fail "the guest's display did not start"
fi

wait_for "$work/guest.out" "the platform stand-in listens on 127\\.0\\.0\\.1:$port " 120 || fail "the guest did not find the host's stand-in"
wait_for "$work/host.out" '^pellowick-game: room pilot: in room ' 90 || fail "the host did not open a room"
wait_for "$work/guest.out" '^pellowick-game: room pilot: pressed ready$' 90 || fail "the guest did not join the room"
for name in host guest; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 90 || fail "the $name did not reach the store"
done
# What the room pilot says the store and the player's progress hold, without the personal revision.
holding() { sed -n 's/^pellowick-game: room pilot: .*the store holds //p' "$1" | tail -n 1 | sed 's/personal revision=[0-9]* //'; }
if [ "$mode" = close ]; then
  if [ "$sale" = yes ]; then
    # The pilot prices the juice and the cola first; a customer pays some 30-60 s into the opened day here.
    wait_for "$work/host.out" '^pellowick-game: room pilot: (sold once|the sale did not)' 300 ||
      fail "the host made no sale in time: $(grep 'input pilot' "$work/host.out" | tail -n 3 | tr '\n' ' ')"
    grep -q '^pellowick-game: room pilot: sold once; the store holds sales=[1-9]' "$work/host.out" ||
      fail "the host's sale did not come about: $(grep 'input pilot' "$work/host.out" | tail -n 3 | tr '\n' ' ')"
    grep '^pellowick-game: room pilot: sold once' "$work/host.out"
    sleep 2
  else
    sleep 3  # mid-day
  fi
  kill -TERM "${pids[host]}"
  ends_within host 60
  grep -q '^pellowick-game: the window closes; the room is left first$' "$work/host.out" ||
    fail "the host's close did not leave the room first"
  # The last departure is the close's (leaving the room browser for the store page ran one before).
  last="$(grep '^\[LobbyDeparture\] .*result=' "$work/host.out" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the host's store departure did not complete: $last"
  generation="$(sed -n 's/^\[LobbyDeparture\] generation=\([0-9]*\) .*/\1/p' <<< "$last")"
  stages="$(sed -n "s/^\[LobbyDeparture\] generation=$generation stage=\([a-z]*\)\$/\1/p" "$work/host.out" | tr '\n' ' ')"
  [ "$stages" = "personal checkpoint network home " ] || fail "the host's store departure ran '$stages'"
  saved="$(sed -n 's/^pellowick-game: the store was saved for leaving at revision=\([0-9]*\) .*/\1/p' "$work/host.out")"
  [ -n "$saved" ] || fail "the host's close wrote no checkpoint"
  if [ "$sale" = yes ]; then
    # The last line before the close: the close saved those sales.
    before="$(holding "$work/host.out")"
    sales="$(sed -n 's/^pellowick-game: the store was saved for leaving at revision=[0-9]* sales=\([0-9]*\)$/\1/p' "$work/host.out")"
    [[ "$before" == "sales=$sales "* && "$before" == *"manual-checkout=yes"* ]] ||
      fail "the close saved sales=$sales, the store held $before"
  fi
  grep -Eq 'stage=personal failure=' "$work/host.out" && fail "the host's personal progress was not made safe"
  last="$(grep '^pellowick-game: \[LobbyDeparture\] .*result=' "$work/host.err" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the host's room departure did not complete: $last"
  grep -q 'stage=network' "$work/host.err" || fail "the host's room was not shut down in its network stage"
  grep -q '^pellowick-game: lobby: the room is left; the game ends$' "$work/host.out" ||
    fail "the host did not end after leaving the room"
  # What the room saved is the store slot's own file in the account's folder (the one the store page lists).
  slot_file="$(sed -n "s/^pellowick-game: the room's store saves to //p" "$work/host.out" | head -n 1)"
  [[ "$slot_file" == */shop-*.save && -f "$slot_file" ]] || fail "the room's store is not its slot's file: '$slot_file'"
  # The guest loses the room as it closes and returns to the lobby with a completed departure.
  wait_for "$work/guest.err" '^pellowick-game: \[ZadEziLobby\] ' 90 || fail "the guest was not told the room closed"
  wait_for "$work/guest.err" '^pellowick-game: \[LobbyDeparture\] .*result=' 90 || fail "the guest did not return to the lobby"
  last="$(grep '^pellowick-game: \[LobbyDeparture\] .*result=' "$work/guest.err" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the guest's room departure did not complete: $last"
  # The landing page it returns to says why (the lobby's message for the room the host closed).
  wait_for "$work/guest.out" '^pellowick-game: lobby: the landing page says: .' 60 ||
    fail "the guest's landing page did not say the room was lost"
  told="$(sed -n 's/^pellowick-game: lobby: the landing page says: //p' "$work/guest.out" | tail -n 1)"
  echo "the guest was told: $told"
  echo "the guest's return: $(grep -E 'ZadEziLobby\]|LobbyDeparture\] .*result=' "$work/guest.err" | tail -n 3 | tr '\n' ' ')"
  if [ "$sale" = yes ]; then kill -TERM "$(cat "$work/guest.pid")"; else kill -TERM "${pids[guest]}"; fi
  ends_within guest 60

  # The host again, on the same profile: its room's store resumes from the close's checkpoint; closed twice while
  # leaving, it quits at once.
  rm -f "$code"
  PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_PLAY="$host_play" PELLOWICK_ROOM_PILOT_ALONE="$sell" "$game" \
    --pwk-profile=host > "$work/again.out" 2> "$work/again.err" &
  pids[again]=$!
  wait_for "$work/again.out" '^pellowick-game: room pilot: in room ' 120 || fail "the host did not open its room again"
  grep -q "^pellowick-game: the room's store resumes from revision $saved\$" "$work/again.out" ||
    fail "the room's store did not resume revision $saved: $(grep 'resumes' "$work/again.out")"
  if [ "$sale" = yes ]; then
    wait_for "$work/again.out" '^pellowick-game: room pilot: the store holds ' 120 ||
      fail "the host's resumed store was not shown"
    after="$(holding "$work/again.out")"
    echo "before the close: $before"
    echo "resumed:          $after"
    [ "$after" = "$before" ] || fail "the resumed store or the player's progress differs"
  fi
  kill -TERM "${pids[again]}"
  wait_for "$work/again.out" '^pellowick-game: the window closes; the room is left first$' 30 || fail "the second host's close did not leave first"
  kill -TERM "${pids[again]}"
  ends_within again 30
  echo "PASS: the host's window closed mid-day (sale: $sale) left the room in stages (revision $saved), the guest returned, the store resumed"
  exit 0
fi

# The room players panel's 复制房间码 put the room's code on the guest's clipboard.
wait_for "$work/guest.out" "^pellowick-game: room pilot: the clipboard holds '" 60 || fail "the guest did not copy the room code"
copied="$(sed -n "s/^pellowick-game: room pilot: the clipboard holds '\(.*\)'\$/\1/p" "$work/guest.out" | tail -n 1)"
[ -n "$copied" ] && [ "$copied" = "$(head -n 1 "$code")" ] || fail "the clipboard holds '$copied', not the room code $(head -n 1 "$code")"
echo "the guest copied the room code $copied from the room players panel"
for name in guest host; do room_left "$name" 90; done
for name in guest host; do
  kill -TERM "${pids[$name]}"
  wait "${pids[$name]}"
  status=$?
  unset "pids[$name]"
  [ "$status" -eq 0 ] || fail "the $name ended with status $status"
done
# Both windows' stores reported through the application's analytics front into the stand-in's sink: each
# player's progress snapshot once in the store and its presence in the room when it left.
sink="$XDG_DATA_HOME/pellowick/platform-standin/analytics.jsonl"
[ -s "$sink" ] || fail "the stand-in's analytics sink is empty"
for name in progress_snapshot participation_interval; do
  [ "$(grep -c "\"name\":\"#$name\"" "$sink")" -ge 2 ] || fail "not both players' $name in the analytics sink"
done
echo "PASS: host and guest reached the store through the lobby and left it with completed departures"
