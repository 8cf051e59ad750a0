#!/usr/bin/env bash
# A restored host's day moves on from every phase it was killed in. A store host and its bot guests play day 1 of
# 60 s; the host is killed four times: the moment its day moves on from the preparation to the open day, from the
# open day to the closing and from the closing to the completed day, and in the completed day once every guest's
# voter voted (the host's player plays no bots, so the guests' votes start the countdown and the day waits for it).
# Every checkpoint write waits a second staged before its commit (--pwk-checkpoint-stage-seconds=1), so the write of
# the next phase is never committed: the new host started with --pwk-restore on the same port holds the phase's
# last checkpoint, taken at most one interval (15 s of play) before its end, the completed day with no votes. Its
# guests join it again and the day must reach the next phase within 20 s of the restored host listening; in the
# restored completed day every guest's voter votes again.
#
#   restored_host_phases_test.sh PATH-TO-pellowick-local-session [GUESTS]
#
# Without GUESTS it runs itself with one guest and with two side by side (about 4 minutes) and passes when both do.
set -uo pipefail

readonly APP="${1:?usage: restored_host_phases_test.sh PATH-TO-pellowick-local-session [GUESTS]}"
if [ $# -lt 2 ]; then
    logs="$(mktemp -d)"
    trap 'rm -rf "$logs"' EXIT
    declare -A runs=()
    for guests in 1 2; do
        bash "${BASH_SOURCE[0]}" "$APP" "$guests" > "$logs/$guests.log" 2>&1 &
        runs[$guests]=$!
    done
    failed=0
    for guests in 1 2; do
        wait "${runs[$guests]}" || failed=1
        sed "s/^/[$guests guest(s)] /" "$logs/$guests.log"
    done
    exit "$failed"
fi

readonly GUESTS="$2"
readonly SAFETY_SECONDS=420
readonly NEXT_SECONDS=20

FAIL_OUT_LINES=20
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision|customer .* entered|cashier"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

began="$(now)"
saves="$work/saves"
store=(--pwk-store --pwk-guest-count="$GUESTS" --pwk-day-seconds=60 --pwk-days=2)
host=("${store[@]}" --pwk-bot= --pwk-save-dir="$saves" --pwk-checkpoint-stage-seconds=1)
guests=(guest-1)
[ "$GUESTS" -lt 2 ] || guests+=(guest-2)

# The host, guest-1 playing the store and guest-2 voting.
start host --pwk-local-host --pwk-port=0 "${host[@]}"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 30 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
[ "$GUESTS" -lt 2 ] || start guest-2 --pwk-local-guest --pwk-player-id=guest-2 --pwk-port="$port" "${store[@]}" --pwk-bot=voter

# wait_after FILE LINES PATTERN SECONDS: wait_for on what FILE gained after its first LINES lines.
wait_after() {
    local deadline=$(($(date +%s) + $4))
    until tail -n +$(($2 + 1)) "$1" | grep -Eq -- "$3"; do
        [ "$(date +%s)" -le "$deadline" ] || return 1
        sleep 0.05
    done
}

# restore_from PHASE DAY MOMENT NEXT: once the host's day D in PHASE reached MOMENT (an extended regex of a host's
# line) with PHASE's own checkpoint reported, kills it while the next write waits staged, restores a host on the
# same port and asks it to print NEXT (a phase's line) within NEXT_SECONDS of listening.
restore_from() {
    local phase="$1" day="$2" moment="$3" next="$4" guest restored listening
    local -A lines=()
    wait_for "$work/host.out" "$moment" 300 || fail "day $day's $phase never reached: $moment"
    wait_for "$work/host.out" "^\\[Session\\] host: checkpoint saved, slot store-1 revision [0-9]+ day=$day phase=$phase " 10 ||
        fail "the host reported no checkpoint of day $day's $phase"
    kill_now host
    for guest in "${guests[@]}"; do
        lines[$guest]="$(wc -l < "$work/$guest.out")"
    done
    mv "$work/host.out" "$work/host.$phase.log"
    echo "host killed in day $day's $phase ($(elapsed_since "$began") s)"

    start host --pwk-local-host --pwk-port="$port" "${host[@]}" --pwk-restore
    wait_for "$work/host.out" '^\[Session\] host: restored checkpoint revision [0-9]+ ' 30 ||
        fail "the host killed in $phase restored nothing"
    restored="$(grep -m1 '^\[Session\] host: restored checkpoint revision ' "$work/host.out")"
    grep -Eq " day=$day phase=$phase " <<< "$restored" ||
        fail "the host killed in day $day's $phase restored another phase: $restored"
    wait_for "$work/host.out" '^\[Session\] host listening on port' 30 || fail "the host restored in $phase does not listen"
    listening="$(now)"
    wait_for "$work/host.out" "^\\[Session\\] host $next\$" "$NEXT_SECONDS" ||
        fail "the host restored in day $day's $phase did not reach $next within $NEXT_SECONDS s"
    echo "restored in day $day's $phase: $next $(elapsed_since "$listening") s after the host listened"
    if [ "$phase" = Completed ]; then
        # The restored completed day held no votes: every guest's voter voted again.
        for guest in "${guests[@]}"; do
            wait_after "$work/$guest.out" "${lines[$guest]}" "^\\[Session\\] $guest voter: votes for day $((day + 1))\$" 5 ||
                fail "$guest did not vote again in the restored completed day"
        done
    fi
}

# (A new store's first preparation is day 0's; opened, it is day 1.) Each kill comes at a phase's line, the last
# once the host counts every guest's vote.
restore_from Preparation 0 '^\[Session\] host day 1 Open$' 'day 1 Open'
restore_from Open 1 '^\[Session\] host day 1 Closing$' 'day 1 Closing'
restore_from Closing 1 '^\[Session\] host day 1 Completed$' 'day 1 Completed'
restore_from Completed 1 "^\\[Session\\] host next-day votes $GUESTS/$((GUESTS + 1)):" 'day 2 Preparation'
echo "PASS: $GUESTS guest(s) in $(elapsed_since "$began") s"
