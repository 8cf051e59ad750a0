#!/usr/bin/env bash
# One store day over a local-network room on 127.0.0.1: a host and a guest process whose bots play day 1 (the
# guest finds the room by search). Passes when both end on their own with day 2 in preparation, at least 3
# customers paid, the same settlement, money, prices and lanes on both, customer motion reached the guest and
# the host wrote its checkpoint.
#
#   lan_store_day_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: lan_store_day_test.sh PATH-TO-pellowick-local-session}"
readonly SAFETY_SECONDS=360

FAIL_OUT_LINES=20
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

start host --pwk-lan-host=127.0.0.1:0 --pwk-store --pwk-bot=voter --pwk-guest-count=1 --pwk-save-dir="$work/saves"
wait_for "$work/host.out" '^\[Session\] host hosting room Pellowick at 127\.0\.0\.1:[0-9]+$' 10 ||
    fail "the host did not open its room"
port="$(grep -Eo 'hosting room Pellowick at 127\.0\.0\.1:[0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-lan-join --pwk-port="$port" --pwk-store --pwk-player-id=guest-1

for name in guest-1 host; do
    finish "$name" || fail "$name exited with $?"
done
host="$(grep '^\[Session\] final host ' "$work/host.out")" || fail "no final line of the host"
guest="$(grep '^\[Session\] final guest-1 ' "$work/guest-1.out")" || fail "no final line of the guest"
echo "$host"
echo "$guest"
grep -q '^\[Session\] guest-1 found room Pellowick 1/2 等待中 at ' "$work/guest-1.out" || fail "the guest's search row"
for key in day phase entered paid revenue sales money prices lanes units motion; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] || fail "host and guest differ in $key"
done
[ "$(field day "$host")/$(field phase "$host")" = "2/Preparation" ] || fail "day 2 is not in preparation"
[ "$(field paid "$host")" -ge 3 ] || fail "fewer than 3 customers paid"
[ "$(field motion "$guest")" -ge 1 ] || fail "no customer motion reached the guest"
grep -q "checkpoint=yes" <<< "$host" || fail "no checkpoint"
echo "PASS"
