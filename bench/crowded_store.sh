#!/usr/bin/env bash
# The headless host measuring itself in a crowded store (a bench, not a test): one store day of a host and three
# bot guests over a copy of data/ whose customer table keeps up to 60 customers in the store (480 a day, shared out
# over the day by the table's traffic phases). The host prints its own "[Session] frame host day 1: ..." line: the
# main thread's thread-CPU p50/p99 a frame while the store is open, its heap allocations a frame and the bytes a
# guest a second.
#
#   crowded_store.sh data DIR                 writes the crowded content folder to DIR (for --pwk-data-dir=DIR)
#   crowded_store.sh run [ARGUMENT...]        bash scripts/run.sh --headless over it, three bot guests
#   crowded_store.sh program PATH [ARGUMENT...]  the same with a built pellowick-local-session at PATH
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The packaged content with the customer table raised to 60 customers at once.
write_data() {
    local out="$1"
    mkdir -p "$out"
    cp -R data/. "$out/"
    python3 - "$out/tables/customers.json" << 'PYTHON'
import json
import sys

path = sys.argv[1]
with open(path, encoding="utf-8") as source:
    table = json.load(source)
row = table["rows"][0]
row["MaxActiveCustomers"] = 60
row["BaseDailyCustomerCount"] = 480
row["MaximumDailyPlan"] = 512
with open(path, "w", encoding="utf-8") as target:
    json.dump(table, target, ensure_ascii=False, indent=2)
PYTHON
}

mode="${1:-run}"
shift || true
case "$mode" in
    data)
        write_data "${1:?usage: crowded_store.sh data DIR}"
        ;;
    run | program)
        work="$(mktemp -d)"
        trap 'rm -rf "$work"' EXIT
        write_data "$work/data"
        crowd=(--pwk-guest-count=3 --pwk-data-dir="$work/data")
        if [ "$mode" = run ]; then
            bash scripts/run.sh --headless "${crowd[@]}" "$@" | tee "$work/out"
        else
            program="${1:?usage: crowded_store.sh program PATH [ARGUMENT...]}"
            shift
            # Save keys of this run alone unless the environment gives them.
            if [ -z "${PELLOWICK_SAVE_ENCRYPTION_KEY:-}${PELLOWICK_SAVE_AUTHENTICATION_KEY:-}" ]; then
                PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
                PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
                export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY
            fi
            "$program" --pwk-local-session --pwk-store "${crowd[@]}" "$@" | tee "$work/out"
        fi
        echo "----"
        grep '^\[Session\] frame host ' "$work/out" || { echo "the host printed no frame line"; exit 1; }
        ;;
    *)
        echo "usage: crowded_store.sh data DIR | run [ARGUMENT...] | program PATH [ARGUMENT...]" >&2
        exit 2
        ;;
esac
