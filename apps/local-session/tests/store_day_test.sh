#!/usr/bin/env bash
# One store day in store mode: a host and one guest over 127.0.0.1 whose bots play the day. Passes when the
# session says all finished the day and agree (exit 0), at least one customer paid at the counter, the settlement's
# paid customers and revenue equal the customer sales summary on both processes, and the host wrote its checkpoint.
set -uo pipefail
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-seconds=240 --pwk-save-dir="$work/saves" \
  > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | tail -n 40
fail() { echo "FAIL: $1"; tail -n 20 "$work/err.log"; exit 1; }
[ "$status" -eq 0 ] || fail "the session exited with $status"
for id in host guest-1; do
  line="$(grep "^\[Session\] final $id " "$work/out.log")" || fail "no final line of $id"
  paid="$(sed -n 's/.* paid=\([0-9]*\) .*/\1/p' <<< "$line")"
  revenue="$(sed -n 's/.* revenue=\([0-9]*\) .*/\1/p' <<< "$line")"
  sales="$(sed -n 's/.* sales=\([0-9]*\/[0-9]*\) .*/\1/p' <<< "$line")"
  [ "${paid:-0}" -ge 1 ] || fail "$id: nobody paid"
  [ "$sales" = "$paid/$revenue" ] || fail "$id: the settlement ($paid/$revenue) is not the sales summary ($sales)"
done
grep -q "^\[Session\] final host .* checkpoint=yes" "$work/out.log" || fail "no checkpoint"
[ -n "$(ls -A "$work/saves")" ] || fail "the save directory is empty"
echo "PASS"
