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
# first delay of 60 to 180 s).
# Usage: sign_out_scores_analytics_test.sh GAME
set -uo pipefail
game="$1"
logs=(game)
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
echo "PASS: signed out and in, the day's $yuan yuan on both boards, its store and presence events in the sink"
