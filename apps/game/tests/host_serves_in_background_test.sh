#!/usr/bin/env bash
# A host window serves its guest with the window in the background (run under xvfb-run): a bot guest process
# (pellowick-local-session) joins the window's store, prices, opens a 60 s day and serves at the counter; once it
# has taken a payment another window takes the host's focus for 10 s. Meanwhile the guest's checkouts go on (each one its
# commands committed by the host and sent back) and the host's own replica takes them too; the guest keeps its
# connection. SIGTERM then ends the host cleanly (exit 0, its last line printed) after a final checkpoint, which is
# intact: a new host restores exactly the revision the window last reported saved.
# Usage: host_serves_in_background_test.sh GAME FOCUS_THIEF LOCAL_SESSION
set -uo pipefail
game="$1"
thief="$2"
session="$3"
logs=(host guest)
FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
payments='^\[Session\] guest-1 cashier: .* pays '

"$game" --pwk-save-dir="$work/saves" --pwk-day-seconds=60 > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'hosting the store on port' 60 || fail "the store did not open"
port="$(sed -n 's/^pellowick-game: hosting the store on port \([0-9]*\)$/\1/p' "$work/host.out")"
"$session" --pwk-local-guest --pwk-store --pwk-port="$port" --pwk-player-id=guest-1 --pwk-guest-count=1 \
  --pwk-day-seconds=60 --pwk-bot=pricer,opener,cashier --pwk-seconds=300 > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
wait_for "$work/guest.out" "$payments" 120 || fail "the guest took no payment with the host in front"

"$thief" Pellowick > "$work/thief.log" 2>&1 &
pids[thief]=$!
wait_for "$work/host.out" 'lost the focus' 30 || fail "the host window never lost its focus"
guest_before="$(count "$work/guest.out" "$payments")"
host_before="$(count "$work/host.out" '^\[Session\] host sales: ')"
sleep 10
# Customers come to the counter when they come: on a loaded machine the next payment may take longer, and the
# window stays in the background until it is made (50 s in all at most).
for _ in $(seq 1 400); do
  [ "$(count "$work/guest.out" "$payments")" -gt "$guest_before" ] &&
    [ "$(count "$work/host.out" '^\[Session\] host sales: ')" -gt "$host_before" ] && break
  sleep 0.1
done
grep -q 'has the focus again' "$work/host.out" && fail "the host window got its focus back while in the background"
guest_after="$(count "$work/guest.out" "$payments")"
host_after="$(count "$work/host.out" '^\[Session\] host sales: ')"
echo "in the background: the guest's payments $guest_before -> $guest_after, the host's sales $host_before -> $host_after"
[ "$guest_after" -gt "$guest_before" ] || fail "the guest's checkouts stopped while the host was in the background"
[ "$host_after" -gt "$host_before" ] || fail "the host's replica took no sale while it was in the background"
grep -q 'guest-1 lost the connection' "$work/guest.out" && fail "the guest lost the host while it was in the background"

kill -TERM "${pids[host]}"
for _ in $(seq 1 300); do
  kill -0 "${pids[host]}" 2>/dev/null || break
  sleep 0.1
done
kill -0 "${pids[host]}" 2>/dev/null && fail "SIGTERM did not end the host within 30 s"
wait "${pids[host]}"
status=$?
unset 'pids[host]'
[ "$status" -eq 0 ] || fail "the host ended with status $status"
grep -Eq '^pellowick-game: [0-9]+ frames drawn$' "$work/host.out" || fail "the host did not end cleanly (no last line)"
grep -q 'checkpoint failed' "$work/host.out" && fail "a checkpoint of the host failed"
# Closing writes a final checkpoint: what was played since the last periodic one is kept.
sed -n '/^pellowick-game: asked to stop$/,$p' "$work/host.out" | grep -q '^\[Session\] host: checkpoint saved' ||
  fail "the host closed without writing its final checkpoint"

saved="$(sed -n 's/^\[Session\] host: checkpoint saved, slot store-1 revision \([0-9]*\) .*/\1/p' "$work/host.out" |
  tail -n 1)"
[ -n "$saved" ] || fail "the host reported no checkpoint"
[ "$(head -c 8 "$work/saves/store-1.save")" = "SAVEPROT" ] || fail "the checkpoint left behind is not sealed"
"$session" --pwk-local-host --pwk-store --pwk-restore --pwk-save-dir="$work/saves" --pwk-port=0 --pwk-guest-count=1 \
  --pwk-day-seconds=60 --pwk-seconds=2 > "$work/restore.out" 2> "$work/restore.err"
restored="$(sed -n 's/^\[Session\] host restored slot store-1 revision \([0-9]*\): day .*/\1/p' "$work/restore.out")"
[ "$restored" = "$saved" ] ||
  fail "a new host restored revision '${restored:-none}', not the $saved the window last saved: $(tail -n 3 "$work/restore.err")"
echo "PASS: the host served in the background and closed on SIGTERM with its checkpoint at revision $saved"
