#!/usr/bin/env bash
# The game's sounds from a plain start (run under xvfb-run with SDL's dummy audio driver): every sound the build
# rendered is in the sounds folder and read from its file; the lobby's music plays, the lobby pilot takes a new
# single-player store, and there the store's radio plays its first track (a new store day starts with the radio on,
# as its base music in place of the store scene's, which is heard only until the radio is ready), each heard in the
# software mixer's own output (its RMS over the second after the music started, not a flag of the audio service).
# SIGTERM ends the game cleanly.
# Usage: audio_music_test.sh GAME SOUNDS_DIR
set -uo pipefail
game="$1"
sounds="$2"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT

files="$(find "$sounds" -maxdepth 1 -name '*.wav' -size +44c | wc -l)"
[ "$files" -ge 30 ] || fail "only $files sounds were rendered into $sounds"

"$game" --pwk-profile=audio-test --pwk-lobby-pilot=1 > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
heard() {  # music: the RMS the game measured for it, which must be clearly above silence
  local line rms
  wait_for "$work/game.out" "^pellowick-game: music $1 plays" 120 || fail "the $1 never played"
  line="$(grep -m1 "^pellowick-game: music $1 plays" "$work/game.out")"
  [[ "$line" =~ "RMS of "([0-9.]+)$ ]] || fail "the $1 was not measured: $line"
  rms="${BASH_REMATCH[1]}"
  awk -v rms="$rms" 'BEGIN { exit !(rms > 0.01) }' || fail "the $1 is not heard in the mixer's output: $line"
  echo "heard: $line"
}
heard music.lobby
wait_for "$work/game.out" '^pellowick-game: the store is on screen$' 120 || fail "the chosen store did not open"
heard radio.193011
! grep -q 'sounds were not found' "$work/game.err" || fail "$(grep 'sounds were not found' "$work/game.err")"
! grep -q 'Audio request could not play' "$work/game.err" "$work/game.out" || fail "a sound could not play"
kill -TERM "${pids[game]}"
ends_within game 90
echo "PASS: $files sounds rendered; the lobby's music and the store's radio heard in the mixer's output"
