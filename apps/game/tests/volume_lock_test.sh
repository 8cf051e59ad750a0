#!/usr/bin/env bash
# The volume sliders move exactly while a device plays, and say why when they do not (run under xvfb-run): the
# settings pilot opens the settings panel, in the lobby with its 设置 (signed in first, as a new player) or in the
# store the lobby led into with its launcher, and moves the master volume. With SDL's dummy driver (a device that
# plays into nothing) the slider moves and the change is applied; with no audio device at all (a driver SDL does
# not have) it is locked and the note under it says why, and the volume stays as it was.
# Usage: volume_lock_test.sh GAME
set -uo pipefail
game="$1"
logs=(run)
FAIL_OUT_LINES=15
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
note='没有可用的音频输出，音量暂时无法调节'

# case NAME DRIVER PLAN SWITCHES...: one run; a new profile each, so every run starts at 100 %.
case_run() {
  local name="$1" driver="$2" plan="$3"
  shift 3
  : > "$work/run.out"
  SDL_AUDIODRIVER="$driver" PELLOWICK_SETTINGS_PILOT="$plan,master=0.4,then=close" \
    "$game" --pwk-profile="$name" "$@" > "$work/run.out" 2> "$work/run.err" &
  pids[run]=$!
  wait_for "$work/run.out" '^pellowick-game: settings pilot: set ' 180 || fail "$name: the settings pilot did not play"
  ends_within run 60
}
set_to() { grep -qE "^pellowick-game: settings pilot: set .*, volumes $1% " "$work/run.out"; }

for row in "lobby-dummy dummy where=lobby moves" "lobby-none none where=lobby locked" \
  "store-dummy dummy after=0 moves --pwk-lobby-pilot=1" "store-none none after=0 locked --pwk-lobby-pilot=1"; do
  read -r name driver plan expected switches <<< "$row"
  # shellcheck disable=SC2086
  case_run "$name" "$driver" "$plan" $switches
  locked="$(grep '^pellowick-game: settings pilot: the MasterVolume slider is locked' "$work/run.out")"
  if [ "$expected" = moves ]; then
    [ -z "$locked" ] || fail "$name: $locked"
    set_to 40 || fail "$name: the master volume did not move: $(grep 'pilot: set' "$work/run.out")"
  else
    [ "$locked" = "pellowick-game: settings pilot: the MasterVolume slider is locked; the panel says $note" ] ||
      fail "$name: the locked slider does not say why: ${locked:-not locked}"
    set_to 100 || fail "$name: a locked volume changed: $(grep 'pilot: set' "$work/run.out")"
  fi
  echo "$name: $expected"
done
echo "PASS: the volume sliders move with a device and say why they are locked without one, in the lobby and the store"
