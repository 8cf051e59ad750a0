#!/usr/bin/env bash
# A host and two guest processes on a free port; one guest floods the host with 1,000 counter commands as fast
# as its client takes them. The other guest must not pay for it: it applies every commit within 1 s of the
# host's own client, never resynchronises ("session Synchronizing" once, at its join), is never removed and
# never loses the host's lease; afterwards every process agrees on the revision, counter and hash.
#
#   command_flood_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: command_flood_test.sh PATH-TO-pellowick-local-session}"
readonly FLOOD=1000
readonly MAX_LAG_SECONDS=1.0
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=120

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP='applied revision'
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

# Each line of a process's output gets the wall-clock time it was read at, so that the guests' and the host's
# applied revisions can be compared in time.
stamp() {
    local line
    while IFS= read -r line; do
        printf '%s %s\n' "$EPOCHREALTIME" "$line"
    done
}
start_stamped() {
    local name="$1"
    shift
    "$APP" "$@" --pwk-seconds="$SAFETY_SECONDS" > >(stamp > "$work/$name.out") 2> "$work/$name.err" &
    pids[$name]=$!
}

began="$(now)"

# 1. A host on a free port, a quiet guest (one command a second for 40 s) and a flooding guest; everyone Ready.
start_stamped host --pwk-local-host --pwk-port=0 --pwk-guest-count=2
wait_for "$work/host.out" '\[Session\] host listening on port [0-9]+' 15 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
echo "host listens on port $port"
guest_args=(--pwk-local-guest --pwk-port="$port" --pwk-guest-count=2)
# The quiet guest stops adding after 40 s (the flood takes about 30 s), so that the room can settle.
start_stamped quiet "${guest_args[@]}" --pwk-player-id=quiet --pwk-submit-seconds=40
# The flooding guest sends nothing but its flood (its one-a-second adds end before gameplay starts).
start_stamped flood "${guest_args[@]}" --pwk-player-id=flood --pwk-flood="$FLOOD" --pwk-submit-seconds=0.5
for name in host quiet flood; do
    wait_for "$work/$name.out" "\[Session\] $name Ready$" 20 || fail "$name did not reach Ready"
    wait_for "$work/$name.out" "\[Session\] $name gameplay started" 20 || fail "$name did not start gameplay"
done
echo "all Ready ($(elapsed_since "$began") s)"

# 2. The flood goes out (the flooding client takes its commands as fast as it sends them on), then the room
# settles with both guests on the host's revision.
wait_for "$work/flood.out" "\[Session\] flood flood of $FLOOD commands handed on$" 90 ||
    fail "the flooding guest did not hand on its $FLOOD commands"
echo "flood of $FLOOD commands handed on ($(elapsed_since "$began") s)"
wait_settled 100 60 quiet flood || fail "the room did not settle after the flood"
echo "settled at revision $revision ($(elapsed_since "$began") s)"

# 3. The quiet guest kept its seat: one synchronisation (its join), no new handshake, no lost lease, never
# removed by the host.
syncs="$(grep -c '\[Session\] quiet session Synchronizing$' "$work/quiet.out")"
[ "$syncs" -eq 1 ] || fail "the quiet guest synchronised $syncs times"
grep -Eq '\[Session\] quiet (session Reconnecting|connected again)' "$work/quiet.out" &&
    fail "the quiet guest lost its session"
grep -Eq 'host: peer quiet removed' "$work/host.out" && fail "the host removed the quiet guest"

# 4. Every revision the host's client applied reached the quiet guest within MAX_LAG_SECONDS.
lag="$(awk -v limit="$MAX_LAG_SECONDS" '
    function revision_of(line,    r) { r = line; sub(/.*applied revision /, "", r); sub(/:.*/, "", r); return r + 0 }
    FNR == NR && /\[Session\] host applied revision / { ht[++hn] = $1; hr[hn] = revision_of($0); next }
    FNR != NR && /\[Session\] quiet applied revision / { qt[++qn] = $1; qr[qn] = revision_of($0) }
    END {
        worst = 0; q = 1
        for (h = 1; h <= hn; h++) {
            while (q <= qn && qr[q] < hr[h]) q++
            if (q > qn) { printf "missing %d\n", hr[h]; exit }
            if (qt[q] - ht[h] > worst) { worst = qt[q] - ht[h]; at = hr[h] }
        }
        printf "%.3f %d\n", worst, at
    }' "$work/host.out" "$work/quiet.out")"
case "$lag" in
    missing*) fail "the quiet guest never applied host revision ${lag#missing }" ;;
esac
echo "the quiet guest's worst lag behind the host: ${lag% *} s (revision ${lag#* })"
awk -v l="${lag% *}" -v m="$MAX_LAG_SECONDS" 'BEGIN { exit !(l <= m) }' ||
    fail "the quiet guest applied revision ${lag#* } ${lag% *} s after the host"

# 5. Stop everyone cleanly; all final lines agree.
for name in quiet flood host; do
    stop "$name" || fail "$name exited with code $?"
    wait_for "$work/$name.out" "\[Session\] final $name " 5 || fail "$name printed no final line"
done
finals="$(cat "$work"/host.out "$work"/quiet.out "$work"/flood.out | grep -Eo '\[Session\] final .*')"
echo "$finals"
[ "$(echo "$finals" | wc -l)" -eq 3 ] || fail "not every process printed its final line"
echo "$finals" | grep -vq 'ready=yes' && fail "a process did not reach Ready"
[ "$(echo "$finals" | sed -E 's/^\[Session\] final [^ ]+ //' | sort -u | wc -l)" -eq 1 ] ||
    fail "the processes disagree on the state"
echo "PASS in $(elapsed_since "$began") s"
