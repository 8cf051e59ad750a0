#!/usr/bin/env bash
# A joining window whose player the host gives no management right (run under xvfb-run): the host window runs with
# --pwk-guests-manage=no; the joining window plays the input pilot's locked plan: 经营 is disabled and its clicks
# leave the tablet closed, and in construction mode (B) every catalog entry shows the lock's reason. The
# pilot's last line must name both texts; its screenshots go under ARTIFACTS. SIGTERM then ends the host cleanly.
# Usage: locked_guest_window_test.sh GAME ARTIFACTS XVFB_RUN
set -uo pipefail
game="$1"
artifacts="$2"
xvfb="$3"
logs=(host guest)
FAIL_OUT_LINES=25
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
mkdir -p "$artifacts"
rm -f "$artifacts"/game-pilot-*.png

"$game" --pwk-guests-manage=no --pwk-day-seconds=90 --pwk-save-dir="$work/save" > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'hosting the store on port' 60 || fail "the host did not open its store"
port="$(sed -n 's/^pellowick-game: hosting the store on port \([0-9]*\)$/\1/p' "$work/host.out")"
"$xvfb" -a -s "-screen 0 1280x720x24" "$game" --pwk-join="$port" --pwk-profile-dir="$work/profiles" --pwk-day-seconds=90 \
  --pwk-input-pilot=locked --pwk-input-pilot-screenshots="$artifacts" > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
wait "${pids[guest]}"
status=$?
unset "pids[guest]"
[ "$status" -eq 0 ] || fail "the joining window ended with status $status"
grep -q 'input pilot: finished: 经营 disabled, every catalog entry locked with "需要房主开启管理权限"' \
  "$work/guest.out" || fail "the joining window did not see the lock"
ls "$artifacts"/game-pilot-*tablet-refused.png "$artifacts"/game-pilot-*locked.png > /dev/null 2>&1 \
  || fail "the lock's screenshots were not written"
kill -TERM "${pids[host]}"
wait "${pids[host]}"
status=$?
unset "pids[host]"
[ "$status" -eq 0 ] || fail "the host ended with status $status after SIGTERM"
grep 'input pilot: finished' "$work/guest.out"
echo "PASS: a guest without the management right finds 经营 disabled and the catalog locked"
