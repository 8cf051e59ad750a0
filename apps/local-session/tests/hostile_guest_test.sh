#!/usr/bin/env bash
# A store host with a well-behaved guest and a hostile one (hostile_guest.py, which speaks the localhost wire
# itself and relays the good guest to learn the room's build and content identity). The hostile guest sends
# every listed command type malformed, truncated, wrongly typed, oversized and out-of-range payloads and broken
# envelopes; each must be answered Rejected with that command's code. The host must never fault, must keep
# committing while and after it is attacked, and the good guest's final line must agree with the host's.
#
#   hostile_guest_test.sh PATH-TO-pellowick-local-session PATH-TO-game_type_ids.hpp
set -uo pipefail

readonly APP="${1:?usage: hostile_guest_test.sh PATH-TO-pellowick-local-session PATH-TO-game_type_ids.hpp}"
readonly TYPE_IDS="${2:?usage: hostile_guest_test.sh PATH-TO-pellowick-local-session PATH-TO-game_type_ids.hpp}"
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=360

FAIL_OUT_LINES=30
FAIL_ERR_LINES=10
FAIL_SKIP="applied revision"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }
began="$(now)"
store=(--pwk-store --pwk-guest-count=2 --pwk-day-seconds=60)

start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-save-dir="$work/saves"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 20 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"

python3 -B "$(dirname "${BASH_SOURCE[0]}")/hostile_guest.py" --host-port="$port" --type-ids="$TYPE_IDS" \
    --player-id=guest-2 --seconds="$SAFETY_SECONDS" > "$work/hostile.out" 2> "$work/hostile.err" &
pids[hostile]=$!
wait_for "$work/hostile.out" '^\[Hostile\] relay listening on port [0-9]+' 10 || fail "the hostile guest did not start"
relay="$(grep -Eo 'relay listening on port [0-9]+' "$work/hostile.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$relay" "${store[@]}"

wait_for "$work/hostile.out" '^\[Hostile\] [0-9]+ cases, ' 90 || fail "the hostile guest did not finish its cases"
grep -E '^\[Hostile\] (registered|listed|[0-9]+ cases|case failed)' "$work/hostile.out"
echo "hostile cases sent ($(elapsed_since "$began") s)"
kill -0 "${pids[host]}" 2> /dev/null || fail "the host ended while it was attacked"
grep -q '^\[Session\] host day 1 Completed$' "$work/host.out" && fail "the cases took the whole day; nothing is left to check"

finish guest-1 || fail "the good guest exited with $?"
finish host || fail "the host exited with $?"
finish hostile
hostile_status=$?
grep -E '^\[Hostile\] (case failed|host committed|oversized|done)' "$work/hostile.out"
host="$(grep '^\[Session\] final host ' "$work/host.out")" || fail "no final line of the host"
guest="$(grep '^\[Session\] final guest-1 ' "$work/guest-1.out")" || fail "no final line of the good guest"
echo "$host"
echo "$guest"
grep -Eiq 'fault|AuthorityFaulted|must stop' "$work/host.out" "$work/host.err" && fail "the host faulted"
# Day 1 was still running when the cases ended; the host committed the rest of it and the next day's start.
[ "$(field day "$host")/$(field phase "$host")" = "2/Preparation" ] || fail "the host did not play on to day 2"
for key in day phase paid revenue sales money prices lanes; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] || fail "host and good guest disagree on $key"
done
[ "$hostile_status" -eq 0 ] || fail "the hostile guest's cases failed (exit $hostile_status)"
echo "PASS ($(elapsed_since "$began") s)"
