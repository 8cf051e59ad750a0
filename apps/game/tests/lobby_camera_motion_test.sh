#!/usr/bin/env bash
# The lobby camera follows its setting (run under xvfb-run): a new player's lobby, its backdrop camera drifting;
# the lobby motion pilot opens the settings with the lobby's 设置, flips 大厅镜头移动 off on the panel (the camera
# holds still for a second) and on again (it drifts on), then closes the window; the game ends cleanly.
# Usage: lobby_camera_motion_test.sh GAME
set -uo pipefail
game="$1"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT

PELLOWICK_LOBBY_MOTION_PILOT=1 "$game" > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: lobby motion pilot: motion 开启, ' 150 ||
  fail "the pilot did not flip the lobby camera motion off and on"
ends_within game 60
line() { grep -F "pellowick-game: lobby motion pilot: motion $1, camera at " "$work/game.out" | head -n 1; }
# moved LINE: the camera's position at the start of the second differs from the one at its end.
moved() { awk '{ n = NF; exit !($(n-6) != $(n-2) || $(n-5) != $(n-1) || $(n-4) != $n) }' <<< "$1"; }
drifting="$(line 'as saved')" off="$(line 关闭)" on="$(line 开启)"
[ -n "$drifting" ] && [ -n "$off" ] && [ -n "$on" ] || fail "the pilot did not watch each setting"
moved "$drifting" || fail "a new player's lobby camera does not drift: $drifting"
moved "$off" && fail "the lobby camera drifts with its motion off: $off"
moved "$on" || fail "the lobby camera does not drift again with its motion back on: $on"
echo "the lobby camera: $drifting; $off; $on"
