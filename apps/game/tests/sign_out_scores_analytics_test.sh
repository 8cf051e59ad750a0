#!/usr/bin/env bash
# Sign-out, a day's scores and its analytics in one window (run under xvfb-run, over a fresh data folder): the
# sign-out pilot signs in, signs out from the settings and signs in again; then the room pilot hosts a room alone
# on store 1, prices, opens the day and serves a customer at the counter, and the day runs to its close: the
# packaged tables' day, played in 120 s (--pwk-lobby-day-seconds=120; every event keeps its share of the day).
# Once the controller's score submission reports a success the player signs out from the store's own settings
# panel (设置, 退出登录, confirmed): the store is left through its departure, which completes, and the lobby is
# signed out on its landing page, where the pilot signs in again. Back in the lobby 排行榜 shows the
# player on the daily and the total board with the day's revenue in whole yuan, and the platform stand-in's
# analytics sink holds the day's store events (opened, settled with that revenue) and the player's presence in the
# room, all under the account's pseudonymous analytics id (about 5 min: the day, its close, then the submission's
# first delay of 60 to 180 s). Once the room's sale is made a second window, in a virtual display of its own (so
# neither takes the other's focus), plays a single-player day on another profile of the same stand-in: 单人游戏,
# store 1, a sale at its counter and the day to its close; once its score is submitted it leaves, and 排行榜 in
# its lobby shows that player's day on both boards too (its own data folder: a stand-in of its own).
# Usage: sign_out_scores_analytics_test.sh GAME XVFB_RUN
set -uo pipefail
game="$1"
xvfb="$2"
logs=(game solo)
FAIL_OUT_LINES=30
FAIL_ERR_LINES=12
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset PELLOWICK_STANDIN_PORT PELLOWICK_ANALYTICS_KEY_FILE
# The installation's analytics key: the events carry the account's pseudonymous id under it, never the key.
PELLOWICK_ANALYTICS_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_ANALYTICS_KEY
room='^pellowick-game: room pilot: '
# What the single player's window left running ends with the test too: its game and virtual display (the
# wrapper's children, which the wrapper killed by cleanup would leave behind) and its own data folder's stand-in.
stop_solo() {
  local child standin
  if [ -n "${pids[solo]:-}" ]; then
    for child in $(ps -o pid= --ppid "${pids[solo]}"); do kill -9 "$child" 2>/dev/null; done
  fi
  standin="$(sed -n 's/.*"pid": *\([0-9]*\).*/\1/p' "$work/solo-data/pellowick/platform-standin/daemon.json" 2>/dev/null)"
  [ -n "$standin" ] && kill -TERM "$standin" 2>/dev/null
}
trap 'stop_solo; cleanup' EXIT

PELLOWICK_LOBBY_PILOT_SIGN_OUT=1 PELLOWICK_LOBBY_PILOT_STORE_SIGN_OUT_WHEN="$work/sign-out" \
  PELLOWICK_ROOM_PILOT=host PELLOWICK_ROOM_PILOT_CODE="$work/room-code" \
  PELLOWICK_ROOM_PILOT_ALONE=1 PELLOWICK_ROOM_PILOT_SELL=1 PELLOWICK_ROOM_PILOT_PLAY=1 \
  PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/leave" PELLOWICK_ROOM_PILOT_BOARDS=1 \
  "$game" --pwk-profile=scores --pwk-lobby-day-seconds=120 > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: lobby: pilot: signed in again$' 150 || fail "the sign-out pilot did not sign in again"
grep -q '^pellowick-game: lobby: signed out$' "$work/game.out" || fail "the lobby was never signed out"
wait_for "$work/game.out" "${room}the store is on screen$" 180 || fail "the room's store was not shown"
wait_for "$work/game.out" "${room}(sold once|the sale did not come about)" 600 || fail "the sale did not end in time"
grep -q "${room}sold once" "$work/game.out" || fail "the sale did not come about"
# The single-player day: the room pilot's single road (the room of one the controller runs for 单人游戏), over a
# data folder and so a platform stand-in of its own (its boards and analytics sink are its own).
XDG_DATA_HOME="$work/solo-data" XDG_CONFIG_HOME="$work/solo-config" \
  PELLOWICK_ROOM_PILOT=single PELLOWICK_ROOM_PILOT_CODE="$work/solo-code" PELLOWICK_ROOM_PILOT_SELL=1 \
  PELLOWICK_ROOM_PILOT_PLAY=1 PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/solo-leave" PELLOWICK_ROOM_PILOT_BOARDS=1 \
  "$xvfb" -a -s "-screen 0 1280x720x24" "$game" --pwk-profile=solo --pwk-lobby-day-seconds=120 \
  > "$work/solo.out" 2> "$work/solo.err" &
pids[solo]=$!
# The day closes on its own; the score submission's first attempt follows 60 to 180 s after it.
wait_for "$work/game.err" '^pellowick-game: \[Leaderboard\] result=' 600 || fail "no score submission ended after the day"
grep -q '^pellowick-game: \[Leaderboard\] result=success ' "$work/game.err" ||
  fail "the score submission failed: $(grep '\[Leaderboard\]' "$work/game.err" | head -n 1)"
# Signed out from the store's settings: its departure runs first, then the landing page, signed out; in again.
touch "$work/sign-out"
wait_for "$work/game.out" '^pellowick-game: lobby: pilot: signed in again after the store$' 180 ||
  fail "the sign-out from the store did not end signed in again: $(grep 'lobby: pilot: ' "$work/game.out" | tail -n 1)"
# From the store's 设置 on: its panel, 退出登录 confirmed, signed out, 登录 on the landing page, signed in again.
steps="$(sed -n "/^pellowick-game: lobby: pilot: pressed the store's 设置$/,\$p" "$work/game.out" |
  grep -E '^pellowick-game: lobby: (signed in as|signed out|pilot: )' | sed 's/^pellowick-game: lobby: //' | uniq)"
expected="pilot: pressed the store's 设置
pilot: the store's settings are open
pilot: pressed the store's 退出登录
pilot: confirmed the store's 退出登录
signed out
pilot: pressed sign-in again on the landing page after the store
signed in as scores
pilot: signed in again after the store"
[ "$steps" = "$expected" ] || fail "the store's sign-out steps were: $(echo "$steps" | tr '\n' '|')"
grep -q 'Logout failed' "$work/game.err" && fail "the sign-out reported a failure"
# The room pilot finds the room left already: its departure was the sign-out's, and it completed.
touch "$work/leave"
room_left game 120
wait_for "$work/game.out" "${room}the total board shows: " 120 || fail "the leaderboards were not read in the lobby"

# The day's store events and the player's presence in the stand-in's analytics sink.
sink="$XDG_DATA_HOME/pellowick/platform-standin/analytics.jsonl"
[ -s "$sink" ] || fail "the stand-in's analytics sink is empty"
for name in store_day_opened store_day_core participation_interval; do
  grep -q "\"name\":\"#$name\"" "$sink" || fail "no $name in the analytics sink"
done
# Every event of the day and the room names the player by the same pseudonymous id; the key itself is nowhere.
users="$(grep -E '"name":"#(store_day_opened|store_day_core|participation_interval|play_time)"' "$sink" |
  sed -n 's/.*"user":"\([^"]*\)".*/\1/p' | sort -u)"
[[ "$users" =~ ^[0-9a-f]{64}$ ]] || fail "the day's events do not carry one analytics user id: $(echo "$users" | tr '\n' ' ')"
grep -qF "$PELLOWICK_ANALYTICS_KEY" "$sink" && fail "the analytics key is in the sink"
# The day's takings as the store holds them (one day: its revenue), in the settlement sent to the sink too.
revenue="$(grep -E "${room}the store holds " "$work/game.out" | tail -n 1 | sed -n 's/.* takings=\([0-9]*\).*/\1/p')"
[ -n "$revenue" ] && [ "$revenue" -gt 0 ] || fail "the store holds no takings: $revenue"
grep '"name":"#store_day_core"' "$sink" | grep -Eq "\"#?revenue_cents\":\"?${revenue}[^0-9]" ||
  fail "the day's settlement in the sink does not hold its $revenue cents: $(grep '"name":"#store_day_core"' "$sink" | head -c 400)"
yuan=$(( revenue / 100 ))
# Both boards show the player with the day's revenue in whole yuan.
for board in daily total; do
  line="$(grep -E "${room}the $board board shows: " "$work/game.out" | tail -n 1)"
  [[ "$line" =~ (^|: |, )scores\ ([^,|]*) ]] || fail "the $board board does not show the player: $line"
  shown="$(echo "${BASH_REMATCH[2]}" | tr -cd '0-9')"
  [ "$shown" = "$yuan" ] || fail "the $board board shows ${BASH_REMATCH[2]}, the day took $yuan yuan: $line"
done
kill -TERM "${pids[game]}"
ends_within game 60

# The single-player day: its store shown by the room of one, its sale, its score submitted after the day's close.
wait_for "$work/solo.out" '^pellowick-game: the store is on screen$' 60 || fail "the single-player store was not shown"
wait_for "$work/solo.out" "${room}(sold once|the sale did not come about)" 300 || fail "the single-player sale did not end"
grep -q "${room}sold once" "$work/solo.out" || fail "the single-player sale did not come about"
wait_for "$work/solo.err" '^pellowick-game: \[Leaderboard\] result=' 420 || fail "no single-player score submission ended"
grep -q '^pellowick-game: \[Leaderboard\] result=success ' "$work/solo.err" ||
  fail "the single-player score submission failed: $(grep '\[Leaderboard\]' "$work/solo.err" | head -n 1)"
touch "$work/solo-leave"
room_left solo 120
wait_for "$work/solo.out" "${room}the total board shows: " 120 || fail "the single player's boards were not read"
solo_revenue="$(grep -E "${room}the store holds " "$work/solo.out" | tail -n 1 | sed -n 's/.* takings=\([0-9]*\).*/\1/p')"
[ -n "$solo_revenue" ] && [ "$solo_revenue" -gt 0 ] || fail "the single-player store holds no takings: $solo_revenue"
solo_yuan=$(( solo_revenue / 100 ))
for board in daily total; do
  line="$(grep -E "${room}the $board board shows: " "$work/solo.out" | tail -n 1)"
  [[ "$line" =~ (^|: |, )solo\ ([^,|]*) ]] || fail "the $board board does not show the single player: $line"
  shown="$(echo "${BASH_REMATCH[2]}" | tr -cd '0-9')"
  [ "$shown" = "$solo_yuan" ] || fail "the $board board shows ${BASH_REMATCH[2]}, the single-player day took $solo_yuan yuan: $line"
done
# Its game process: the one the virtual display's wrapper runs.
solo_game="$(ps -o pid=,comm= --ppid "${pids[solo]}" | awk '$2 == "pellowick-game" {print $1}')"
[ -n "$solo_game" ] || fail "the single player's game process was not found"
kill -TERM "$solo_game"
ends_within solo 60
echo "PASS: signed out and in, the day's $yuan yuan on both boards, its store and presence events in the sink;" \
  "a single-player day's $solo_yuan yuan on both boards"
