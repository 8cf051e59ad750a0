#!/usr/bin/env bash
# Player profiles (run under xvfb-run): a game on profile "host" runs; a second game on the same profile is refused
# with the message naming the profile switch and changes nothing; a game on profile "second" runs beside the first,
# saving to its own folder. SIGTERM ends both cleanly, and a new game on "host" is allowed again.
# Usage: profile_lock_test.sh GAME
set -uo pipefail
game="$1"
work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data"
declare -A pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; tail -n 20 "$work"/*.log; exit 1; }
wait_for() {  # pattern file seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    grep -q "$1" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
start() {  # name profile
  "$game" --pwk-store --pwk-profile="$2" > "$work/$1.out.log" 2> "$work/$1.err.log" &
  pids[$1]=$!
  wait_for "hosting the store" "$work/$1.out.log" 90 || fail "$1 did not open its store"
}
stop() {  # name
  kill -TERM "${pids[$1]}"
  wait "${pids[$1]}"
  local status=$?
  unset "pids[$1]"
  [ "$status" -eq 0 ] || fail "$1 ended with status $status"
}

profiles="$XDG_DATA_HOME/pellowick/profiles"
start first host
grep -q "saves to $profiles/host/saves" "$work/first.out.log" || fail "the first game does not save to its profile"

"$game" --pwk-store --pwk-profile=host --pwk-frames=30 > "$work/refused.out.log" 2> "$work/refused.err.log"
status=$?
[ "$status" -ne 0 ] || fail "a second game on the same profile was not refused"
grep -q -- "--pwk-profile=NAME" "$work/refused.err.log" || fail "the refusal does not name the profile switch"
grep -q "hosting the store" "$work/refused.out.log" && fail "the refused game opened a store"
kill -0 "${pids[first]}" 2>/dev/null || fail "the first game ended when the second was refused"

start second second
grep -q "saves to $profiles/second/saves" "$work/second.out.log" || fail "the second profile does not save apart"
kill -0 "${pids[first]}" 2>/dev/null || fail "the first game ended beside the second"
echo "two profiles side by side; the same profile refused: $(grep -o 'Another Pellowick process.*' "$work/refused.err.log")"

stop first
stop second
start again host
stop again
echo "PASS"
