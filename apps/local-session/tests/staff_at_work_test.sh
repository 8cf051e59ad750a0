#!/usr/bin/env bash
# A staff at work (--pwk-staff-at-work): a new store at store level 8 whose business tree has its storage tiers up
# to the restock cart and a picker on its roster (pickers come only from coupon recruitment), a host and one guest
# over 127.0.0.1, two days. The guest who opens the store manages it: a licence, a cashier, a restocker and a
# cleaner, purchasing on. Then the host's staff line shows a picker
# handing a car order over, a restocker holding two boxes at once on its cart, a cleaner with experience, and the
# store's first natural litter; host and guest end agreeing on the store without resynchronising.
set -uo pipefail
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY
fail() { echo "FAIL: $1"; tail -n 20 "$work/err.log"; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

"$binary" --pwk-local-session --pwk-store --pwk-guest-count=1 --pwk-days=2 --pwk-seconds=480 \
  --pwk-save-dir="$work/saves" --pwk-staff-at-work > "$work/out.log" 2> "$work/err.log"
status=$?
grep -v "applied revision" "$work/out.log" | tail -n 40
[ "$status" -eq 0 ] || fail "the session exited with $status"
for role in cashier restocker cleaner; do
  grep -q "^\[Session\] guest-1 manager: hired a $role$" "$work/out.log" || fail "the manager did not hire a $role"
done
staff="$(grep "^\[Session\] host staff: " "$work/out.log")" || fail "no staff line of the host"
[ "$(field picker-served "$staff")" -ge 1 ] || fail "no picker handed a car order over ($staff)"
[ "$(field restock-boxes "$staff")" -ge 2 ] || fail "no restocker carried more than one box ($staff)"
[ "$(field cart "$staff")" = "yes" ] || fail "no restocker used the restock cart ($staff)"
[ "$(field cleaner-experience "$staff")" -gt 0 ] || fail "the cleaner gained no experience ($staff)"
[ "$(field natural-litter "$staff")" = "yes" ] || fail "the store's first natural litter did not appear ($staff)"
host="$(grep "^\[Session\] final host " "$work/out.log")" || fail "no final line of the host"
guest="$(grep "^\[Session\] final guest-1 " "$work/out.log")" || fail "no final line of the guest"
for key in day phase money level licences staff; do
  [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] ||
    fail "host and guest disagree on $key: $(field "$key" "$host") / $(field "$key" "$guest")"
done
for id in host guest-1; do
  line="$(grep "^\[Session\] $id road: " "$work/out.log")" || fail "no road line of $id"
  [ "$(field resyncs "$line")" = "0" ] || fail "$id resynchronised"
done
echo "PASS"
