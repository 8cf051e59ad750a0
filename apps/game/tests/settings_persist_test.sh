#!/usr/bin/env bash
# What a player sets is kept (run under xvfb-run): on one profile, each run's settings pilot opens the settings panel
# from its launcher, reads what it shows (and the window says what it applied to the camera, the engine and the
# audio), sets the field of view, the frame rate and the three volumes, and the run ends at once by one way out: the
# window's close, SIGTERM, SIGINT, the frame limit a few frames later, and 返回大厅 from the store the lobby led into
# (the profile's file holds the values once the lobby is back) and then the window's close button. Each next run
# shows and applies exactly what the run before it set. Every run ends cleanly and leaves no temporary file beside
# the store; a second profile has a file of its own and starts from the defaults.
# Usage: settings_persist_test.sh GAME WINDOW_CLOSER
set -uo pipefail
game="$1"
closer="$2"
logs=(run)
FAIL_OUT_LINES=15
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
profiles="$XDG_DATA_HOME/pellowick/profiles"

# What a new profile starts with.
fov=68 rate=30 master=100 music=100 sfx=100

# run PROFILE PLAN SWITCHES...: a game on PROFILE with the settings pilot's PLAN; the panel must show, and the window
# apply, the values the last run set. The values of PLAN (fov=, frame-rate=, master=, music=, sfx= in hundredths
# of 1) are the next run's.
run() {
  local profile="$1" plan="$2"
  shift 2
  # Emptied before the game starts: the background start truncates it only later, so the wait below would read the
  # last run's lines.
  : > "$work/run.out"
  PELLOWICK_SETTINGS_PILOT="$plan" "$game" --pwk-profile="$profile" "$@" > "$work/run.out" 2> "$work/run.err" &
  pids[run]=$!
  wait_for "$work/run.out" '^pellowick-game: settings pilot: set ' 150 || fail "the settings pilot did not play ($plan)"
  local shown="field of view $fov°, frame rate $rate, volumes $master% $music% $sfx%"
  local applied="field of view $fov, $rate frames a second, volumes $master% $music% $sfx%"
  grep -qxF "pellowick-game: settings pilot: the panel shows $shown" "$work/run.out" ||
    fail "the panel does not show $shown: $(grep 'panel shows' "$work/run.out")"
  grep -qxF "pellowick-game: settings applied: $applied" "$work/run.out" ||
    fail "the window did not apply $applied: $(grep 'settings applied' "$work/run.out")"
  ! grep -q 'slider is locked' "$work/run.out" || fail "$(grep 'slider is locked' "$work/run.out")"
  local pair
  for pair in ${plan//,/ }; do
    case "$pair" in
      fov=*) fov="${pair#fov=}" ;;
      frame-rate=*) rate="${pair#frame-rate=}" ;;
      master=*) master="$(awk -v v="${pair#master=}" 'BEGIN { printf "%d", v * 100 + 0.5 }')" ;;
      music=*) music="$(awk -v v="${pair#music=}" 'BEGIN { printf "%d", v * 100 + 0.5 }')" ;;
      sfx=*) sfx="$(awk -v v="${pair#sfx=}" 'BEGIN { printf "%d", v * 100 + 0.5 }')" ;;
    esac
  done
  local then=leave
  [[ "$plan" == *then=* ]] && then="${plan##*then=}"
  grep -qxF "pellowick-game: settings pilot: set field of view $fov°, frame rate $rate, volumes $master% $music% $sfx%, then $then" \
    "$work/run.out" || fail "the pilot did not set what it was told: $(grep 'pilot: set' "$work/run.out")"
}
# ended ROAD: the run ended by itself, cleanly, and nothing is left half-written beside the store.
ended() {
  ends_within run 60
  grep -Eq '^pellowick-game: [0-9]+ frames drawn$' "$work/run.out" || fail "the game did not end cleanly after $1"
  compgen -G "$profiles/keeper/key-values.json.*" > /dev/null && fail "a temporary file was left: $(ls "$profiles/keeper")"
  echo "kept after $1: field of view $fov, frame rate $rate, volumes $master% $music% $sfx%"
}

run keeper "fov=80,frame-rate=60,master=0.3,music=0.4,sfx=0.5,then=close" --pwk-store
ended "the window's close"
run keeper "fov=62,frame-rate=90,master=0.2,music=0.7,sfx=0.1,then=terminate" --pwk-store
ended "SIGTERM"
run keeper "fov=75,frame-rate=60,master=0.6,music=0.15,sfx=0.85,then=interrupt" --pwk-store
ended "SIGINT"
run keeper "fov=58,frame-rate=90,master=0.9,music=0.8,sfx=0.6,after=55" --pwk-store --pwk-frames=60
ended "the frame limit"
# The lobby leads into its single-player store; the store's panel is left by 返回大厅 in the frame of the change.
run keeper "fov=66,frame-rate=30,master=0.45,music=0.55,sfx=0.65,then=home" --pwk-lobby-pilot=1
wait_for "$work/run.out" '^pellowick-game: lobby: back in the lobby$' 90 || fail "the store did not return to the lobby"
grep -qF '\"fieldOfView\":66,' "$profiles/keeper/key-values.json" &&
  grep -qF '\"masterVolume\":0.45,' "$profiles/keeper/key-values.json" ||
  fail "leaving the room did not keep the settings: $(cat "$profiles/keeper/key-values.json")"
"$closer" Pellowick > "$work/closer.log" 2>&1 || fail "the close could not be sent: $(cat "$work/closer.log")"
ended "返回大厅 and the window's close"
run keeper "then=close" --pwk-store
ended "a look"

# Another profile: its own file, the defaults.
fov=68 rate=30 master=100 music=100 sfx=100
run other "then=close" --pwk-store
ended "a look on another profile"
grep -qF '\"fieldOfView\":68,' "$profiles/other/key-values.json" || fail "the other profile has no file of its own"
grep -qF '\"fieldOfView\":66,' "$profiles/keeper/key-values.json" || fail "the other profile changed the first one's file"
echo "PASS: the settings set before each way out were shown and applied by the next run"
