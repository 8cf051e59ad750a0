#!/usr/bin/env bash
# The game window in the background (run under xvfb-run): the store opens, another window takes the focus, and the
# game keeps drawing frames (it simulates, serves and reads its window's events); SIGTERM then ends it cleanly
# (exit status 0, its last line printed) within 30 s.
# Usage: background_and_sigterm_test.sh GAME FOCUS_THIEF
set -uo pipefail
game="$1"
thief="$2"
work="$(mktemp -d)"
game_pid=""
thief_pid=""
cleanup() {
  [ -n "$thief_pid" ] && kill "$thief_pid" 2>/dev/null
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; tail -n 30 "$work/out.log" "$work/err.log"; exit 1; }
wait_for() {  # pattern file seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    grep -q "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}

"$game" --pwk-save-dir="$work/saves" > "$work/out.log" 2> "$work/err.log" &
game_pid=$!
wait_for "hosting the store" "$work/out.log" 90 || fail "the store did not open"
"$thief" Pellowick > "$work/thief.log" 2>&1 &
thief_pid=$!
wait_for "lost the focus" "$work/out.log" 30 || fail "the window never lost its focus"
lost="$(sed -n 's/.*lost the focus.* at frame \([0-9]*\).*/\1/p' "$work/out.log" | tail -n 1)"
sleep 5
kill -TERM "$game_pid"
for _ in $(seq 1 300); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "SIGTERM did not end the game within 30 s"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"
drawn="$(sed -n 's/^pellowick-game: \([0-9]*\) frames drawn$/\1/p' "$work/out.log")"
[ -n "$drawn" ] || fail "the game did not end cleanly (no last line)"
echo "focus lost at frame $lost; $drawn frames drawn when SIGTERM ended the game"
[ "$drawn" -ge $(( lost + 30 )) ] || fail "the game stopped drawing without the focus ($lost -> $drawn frames)"
echo "PASS"
