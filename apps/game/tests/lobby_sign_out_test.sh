#!/usr/bin/env bash
# Sign-out in the lobby's window (run under xvfb-run, over a fresh data folder): the sign-out pilot signs in, opens
# the settings from 设置, presses 退出登录 and confirms it; the lobby is signed out on its landing page, signs in
# again with the same account, and the game ends cleanly on SIGTERM.
# Usage: lobby_sign_out_test.sh GAME
set -uo pipefail
game="$1"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset PELLOWICK_STANDIN_PORT

PELLOWICK_LOBBY_PILOT_SIGN_OUT=1 "$game" --pwk-profile=sign-out > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: lobby: pilot: signed in again$' 150 || fail "the sign-out pilot did not sign in again"
steps="$(grep -E '^pellowick-game: lobby: (signed in as|signed out|pilot: )' "$work/game.out" | sed 's/^pellowick-game: lobby: //')"
expected='pilot: pressed sign-in
signed in as sign-out
pilot: pressed 设置
pilot: pressed 退出登录
pilot: confirmed 退出登录
signed out
pilot: pressed sign-in again on the landing page
signed in as sign-out
pilot: signed in again'
[ "$steps" = "$expected" ] || fail "the steps were: $(echo "$steps" | tr '\n' '|')"
grep -q 'Logout failed\|退出登录 failed' "$work/game.err" && fail "the sign-out reported a failure"
kill -TERM "${pids[game]}"
ends_within game 60
echo "PASS: signed out from the settings and in again"
