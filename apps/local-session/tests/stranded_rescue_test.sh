#!/usr/bin/env bash
# The boss's rescue of a stranded store. A first short session saves a store that cannot pay a restart
# (--pwk-stranded-store: its fridge shelf gone, nothing on its one shelf or in the stockroom, cash below a box);
# then a host restores that save with the packaged content and rules, and a guest plays the day. Once the
# introduction is heard the host rings the rescue call, the guest's opener answers it at the phone and takes the
# free rescue, and the host sees it taken with its begging time.
set -uo pipefail
binary="$1"
source "$(dirname "${BASH_SOURCE[0]}")/store_day_common.sh"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-bot=voter --pwk-stranded-store \
  --pwk-seconds=15 --pwk-save-dir="$work/saves" > "$work/prepare.log" 2> "$work/err.log"
grep -q "^\[Session\] host: checkpoint saved, slot store-1 " "$work/prepare.log" ||
  fail "the stranded store was not saved"

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-days=1 --pwk-seconds=240 --pwk-restore \
  --pwk-save-dir="$work/saves" > "$work/out.log" 2> "$work/err.log"
status=$?
grep -E "phone|boss|rescue|opening|final" "$work/out.log" | cut -c1-200
[ "$status" -eq 0 ] || fail "the session exited with $status"
grep -q "^\[Session\] host restored slot store-1 " "$work/out.log" || fail "the host did not restore the save"
grep -q "^\[Session\] host phone: the rescue call rescue\.1 rings (rescue.first)$" "$work/out.log" ||
  fail "the rescue call did not ring"
grep -q "^\[Session\] guest-1 opener: answers the boss's call rescue\.1$" "$work/out.log" ||
  fail "the opener did not answer the rescue call"
grep -q "^\[Session\] host phone: guest-1 answered the rescue call rescue\.1$" "$work/out.log" ||
  fail "the host did not see the guest answer"
taken="$(grep "^\[Session\] host phone: rescue 1 taken on day 1, begging time " "$work/out.log")" ||
  fail "no rescue was taken"
[ "$(sed -n 's/.*begging time \([0-9]*\) ms$/\1/p' <<< "$taken")" -gt 0 ] || fail "no begging time ($taken)"
# The rescue came before the store opened: the opening waited for the call.
[ "$(grep -n "rescue 1 taken" "$work/out.log" | cut -d: -f1)" -lt \
  "$(grep -n "opener: opening day 1" "$work/out.log" | cut -d: -f1)" ] || fail "the store opened before the rescue"
agree out.log day phase money level
echo "PASS"
