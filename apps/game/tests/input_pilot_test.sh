#!/usr/bin/env bash
# The window played by synthetic keys and mouse on its own event queue (run under xvfb-run): the input pilot's plan,
# every step waiting for the replicas to show it done, its screenshots kept under ARTIFACTS. The last line of the
# pilot must say what the plan asked of the replicated state.
# Usage: input_pilot_test.sh GAME ARTIFACTS PLAN [EXPECTED_LINE_PATTERN] [GAME_ARGUMENTS...]
set -uo pipefail
game="$1"
artifacts="$2"
plan="$3"
expected="$4"
shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; grep 'input pilot' "$work/out.log"; tail -n 30 "$work/out.log" "$work/err.log"; exit 1; }

mkdir -p "$artifacts"
rm -f "$artifacts"/game-pilot-*.png
mkdir -p "$work/save"
"$game" --pwk-input-pilot="$plan" --pwk-input-pilot-screenshots="$artifacts" --pwk-save-dir="$work/save" "$@" \
  > "$work/out.log" 2> "$work/err.log"
status=$?
[ "$status" -eq 0 ] || fail "the game exited with $status"
grep -Eq "$expected" "$work/out.log" || fail "no line matching '$expected'"
ls "$artifacts"/game-pilot-*.png > /dev/null 2>&1 || fail "no screenshot was kept"
grep 'input pilot' "$work/out.log"
echo "PASS: the $plan plan was played through the window's input"
