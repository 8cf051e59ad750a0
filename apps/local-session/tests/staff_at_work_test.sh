#!/usr/bin/env bash
# A staff at work (--pwk-staff-at-work): a new store at store level 8 whose business tree has its storage tiers up
# to the restock cart and a picker on its roster (pickers come only from coupon recruitment), a host and one guest
# over 127.0.0.1, two days. The guest who opens the store manages it: a licence, a cashier, a restocker and a
# cleaner, purchasing on. Then the host's staff line shows a picker
# handing a car order over, a restocker holding two boxes at once on its cart, a cleaner with experience, and the
# store's first natural litter, and an employee walking through a service door the host's doors opened for it (the
# headless host presents no players); host and guest end agreeing on the store without resynchronising.
set -uo pipefail
binary="$1"
source "$(dirname "${BASH_SOURCE[0]}")/store_day_common.sh"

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
[ "$(field door-passes "$staff")" -ge 1 ] || fail "no employee walked through an open service door ($staff)"
agree out.log day phase money level licences staff
echo "PASS"
