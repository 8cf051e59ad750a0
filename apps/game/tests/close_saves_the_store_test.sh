#!/usr/bin/env bash
# Closing the host's window leaves the store in order (run under xvfb-run): a bot guest process serves at the
# host's counter; 2 s after a sale, with the window given the focus (the store captures the mouse: the pointer is
# held), the window's close button is pressed. The departure runs its stages (personal,
# checkpoint, network, home) and ends Completed, its checkpoint holding that sale; the guest then loses the room; the
# game ends cleanly. The same profile started again resumes from exactly that checkpoint. A second close while
# the store is leaving quits at once.
# Usage: close_saves_the_store_test.sh GAME WINDOW_CLOSER LOCAL_SESSION WINDOW_FOCUS
set -uo pipefail
game="$1"
closer="$2"
session="$3"
focus="$4"
logs=(host guest again)
FAIL_OUT_LINES=20
FAIL_ERR_LINES=5
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
payments='^\[Session\] host sales: '

start() {  # name
  "$game" --pwk-store --pwk-profile=closer --pwk-day-seconds=60 > "$work/$1.out" 2> "$work/$1.err" &
  pids[$1]=$!
  wait_for "$work/$1.out" 'hosting the store on port' 90 || fail "the $1 store did not open"
}
ended_cleanly() {  # name seconds
  ends_within "$1" "$2"
  grep -Eq '^pellowick-game: [0-9]+ frames drawn$' "$work/$1.out" || fail "the $1 game did not end cleanly"
}

start host
port="$(sed -n 's/^pellowick-game: hosting the store on port \([0-9]*\)$/\1/p' "$work/host.out")"
"$session" --pwk-local-guest --pwk-store --pwk-port="$port" --pwk-player-id=guest-1 --pwk-guest-count=1 \
  --pwk-day-seconds=60 --pwk-bot=pricer,opener,cashier --pwk-seconds=300 > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
wait_for "$work/host.out" "$payments" 150 || fail "the host took no sale"
sleep 2
sold="$(grep -E "$payments" "$work/host.out" | tail -n 1 | sed -n 's/.* sales: \([0-9]*\) paid.*/\1/p')"
"$focus" "${pids[host]}" > "$work/focus.log" 2>&1 || fail "the host window got no focus: $(cat "$work/focus.log")"
# The closer sending no close says whether the pointer is held: the focus reaches the store within a few frames.
for _ in $(seq 1 100); do
  "$closer" Pellowick 30 0 > "$work/closer.log" 2>&1 || fail "the pointer could not be asked: $(cat "$work/closer.log")"
  grep -q 'the pointer is captured' "$work/closer.log" && break
  sleep 0.1
done
grep -q 'the pointer is captured' "$work/closer.log" || fail "the store did not capture the mouse: $(cat "$work/closer.log")"
"$closer" Pellowick > "$work/closer.log" 2>&1 || fail "the close could not be sent: $(cat "$work/closer.log")"
ended_cleanly host 30

stages="$(sed -n 's/^\[LobbyDeparture\] generation=[0-9]* stage=\([a-z]*\)$/\1/p' "$work/host.out" | tr '\n' ' ')"
[ "$stages" = "personal checkpoint network home " ] || fail "the departure's stages were '$stages'"
tail -n 3 "$work/host.out" | grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ result=Completed ' ||
  fail "the departure did not end completed: $(grep '^\[LobbyDeparture\] .*result=' "$work/host.out")"
saved_line="$(grep '^pellowick-game: the store was saved for leaving at ' "$work/host.out")"
saved="$(sed -n 's/.* revision=\([0-9]*\) .*/\1/p' <<< "$saved_line")"
saved_sales="$(sed -n 's/.* sales=\([0-9]*\)$/\1/p' <<< "$saved_line")"
[ -n "$saved" ] || fail "the departure wrote no checkpoint"
[ "${saved_sales:-0}" -ge "$sold" ] || fail "the final checkpoint holds $saved_sales sales, not the $sold made"
grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ stage=personal failure=' "$work/host.out" &&
  fail "the personal progress was not made safe"
wait_for "$work/guest.out" 'guest-1 lost the connection to the host' 15 || fail "the guest was not told the room closed"
kill "${pids[guest]}" 2>/dev/null
wait "${pids[guest]}" 2>/dev/null
unset 'pids[guest]'
ls "$XDG_DATA_HOME/pellowick/profiles/closer/personal/"* > /dev/null 2>&1 || fail "no personal progress was written"

# The same profile again: the store goes on from the departure's checkpoint.
start again
grep -q "^pellowick-game: the store resumes from revision $saved\$" "$work/again.out" ||
  fail "the restart did not resume revision $saved: $(grep 'resumes' "$work/again.out")"
# Two presses of the close button: the second one ends the departure the first began.
"$closer" Pellowick 30 2 > "$work/closer.log" 2>&1 || fail "the closes could not be sent"
ended_cleanly again 10
grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ stage=personal$' "$work/again.out" ||
  fail "the first close did not begin the departure"
grep -q 'closed again while leaving the store; quit at once' "$work/again.out" ||
  fail "the second close did not quit at once: $(grep '^\[LobbyDeparture\]' "$work/again.out" | tail -n 2)"
echo "PASS: closed 2 s after sale $sold with checkpoint revision $saved (sales $saved_sales), resumed from it"
