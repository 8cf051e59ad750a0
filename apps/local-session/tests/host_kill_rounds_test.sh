#!/usr/bin/env bash
# A store host killed again and again loses nothing it saved: a host and a guest play store days into one save
# directory; each round the host is killed by SIGKILL at a random moment (some rounds right after a write
# completed, some aimed at the next periodic write), and a new host started with --pwk-restore on the same port
# must open the save (a killed write never leaves one that does not open), restore exactly the last checkpoint it
# reported (or the one after, when the kill came between the file's replacement and the report) with the same
# day, phase, money, prices, lanes and sales, and the guest must join it again. Both sides of that comparison are
# what the file holds (the host reports a write from the document it wrote, a restored host what it restored):
# the replicas' state at either moment may be a commit behind the capture or a step of the guest's play past it.
# After the rounds a last restored host and a new guest play the day on to the next preparation and agree.
#
#   host_kill_rounds_test.sh PATH-TO-pellowick-local-session [ROUNDS]
#
# ROUNDS (or PWK_KILL_ROUNDS; default 3); PWK_KILL_SEED repeats a run's kill moments.
set -uo pipefail

readonly APP="${1:?usage: host_kill_rounds_test.sh PATH-TO-pellowick-local-session [ROUNDS]}"
readonly ROUNDS="${2:-${PWK_KILL_ROUNDS:-3}}"
readonly SEED="${PWK_KILL_SEED:-$((($(date +%s) + $$) % 32768))}"
readonly INTERVAL_SECONDS=15
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=$((ROUNDS * 90 + 300))
readonly KEYS="day phase money prices lanes sales"

FAIL_OUT_LINES=20
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision|customer .* entered"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

RANDOM="$SEED"
echo "rounds $ROUNDS, seed $SEED (PWK_KILL_SEED=$SEED repeats the kill moments)"
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }
saves() { grep -c '^\[Session\] host: checkpoint saved' "$work/host.out"; }
last_saved() { grep '^\[Session\] host: checkpoint saved' "$work/host.out" | tail -n 1; }
saved_revision() { sed -n 's/.* revision \([0-9]*\) .*/\1/p' <<< "$1"; }
# sleep_random LOW HIGH: sleeps a random time from LOW to HIGH seconds (millisecond steps).
sleep_random() { sleep "$(awk -v l="$1" -v h="$2" -v r="$RANDOM" 'BEGIN { printf "%.3f", l + (h - l) * r / 32767 }')"; }
# wait_after FILE LINES PATTERN SECONDS: wait_for on what FILE gained after its first LINES lines.
wait_after() {
    local deadline=$(($(date +%s) + $4))
    until tail -n +$(($2 + 1)) "$1" | grep -Eq -- "$3"; do
        [ "$(date +%s)" -le "$deadline" ] || return 1
        sleep 0.05
    done
}
began="$(now)"
store=(--pwk-store --pwk-guest-count=1 --pwk-day-seconds=60 --pwk-days=1000)
saves_dir="$work/saves"

start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-save-dir="$saves_dir"
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 40 || fail "the host did not report its port"
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
# What a restore must find: the last checkpoint a host reported saved (its revision and state fields), or, when
# the host reported none, what it restored itself.
restored_line() { grep '^\[Session\] host: restored checkpoint revision ' "$work/host.out" | head -n 1; }
expected_revision=""
expected=""
unseen=0
for round in $(seq 1 "$ROUNDS"); do
    wait_for "$work/host.out" '^\[Session\] host playing in ' 40 || fail "round $round: the host did not play"
    wait_for "$work/host.out" '^\[Session\] host: checkpoint saved' 45 || fail "round $round: the host never saved"
    case $((round % 3)) in
        1)  how="at a random moment"
            sleep_random 0.5 25 ;;
        2)  how="right after a write completed"
            count="$(saves)"
            deadline=$(($(date +%s) + INTERVAL_SECONDS + 10))
            until [ "$(saves)" -gt "$count" ]; do
                [ "$(date +%s)" -le "$deadline" ] || fail "round $round: no write within the interval"
                sleep 0.02
            done
            sleep_random 0 0.1 ;;
        0)  how="around the next periodic write"
            count="$(saves)"
            deadline=$(($(date +%s) + INTERVAL_SECONDS + 10))
            until [ "$(saves)" -gt "$count" ]; do
                [ "$(date +%s)" -le "$deadline" ] || fail "round $round: no write within the interval"
                sleep 0.02
            done
            sleep_random $((INTERVAL_SECONDS - 1)).8 $((INTERVAL_SECONDS)).3 ;;
    esac
    guest_lines="$(wc -l < "$work/guest-1.out")"
    kill_now host
    line="$(last_saved)"
    if [ -n "$line" ]; then
        expected="$line"
        expected_revision="$(saved_revision "$line")"
    fi
    mv "$work/host.out" "$work/host.$round.log"
    echo "round $round: host killed $how ($(elapsed_since "$began") s), expecting revision $expected_revision"

    start host --pwk-local-host --pwk-port="$port" "${store[@]}" --pwk-save-dir="$saves_dir" --pwk-restore
    wait_for "$work/host.out" '^\[Session\] host (restored slot|found no checkpoint)' 40 ||
        fail "round $round: the new host said nothing of the save"
    restored="$(grep -Eo '^\[Session\] host restored slot store-1 revision [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')" ||
        fail "round $round: the save left by the killed host does not open"
    want="$expected_revision"
    if [ "$restored" = "$((want + 1))" ]; then
        # The file was replaced but the host died before it reported the write: a whole checkpoint, one newer.
        unseen=$((unseen + 1))
        echo "round $round: restored revision $restored, written just before the kill"
    elif [ "$restored" != "$want" ]; then
        fail "round $round: restored revision $restored, but the last checkpoint saved was $want"
    fi
    wait_for "$work/host.out" '^\[Session\] host listening on port' 40 || fail "round $round: the new host does not listen"
    wait_after "$work/guest-1.out" "$guest_lines" '^\[Session\] guest-1 lost the connection to the host$' 30 ||
        fail "round $round: the guest did not notice the lost host"
    wait_after "$work/guest-1.out" "$guest_lines" '^\[Session\] guest-1 connected again, new handshake$' 45 ||
        fail "round $round: the guest did not connect to the new host"
    wait_for "$work/host.out" '^\[Session\] host: peer guest-1 Ready$' 60 || fail "round $round: guest-1 did not rejoin"
    wait_for "$work/host.out" '^\[Session\] host playing in ' 40 || fail "round $round: the restored host did not play"
    from="$(restored_line)"
    [ -n "$from" ] || fail "round $round: the restored host did not report what it restored"
    if [ "$restored" = "$want" ]; then
        for key in $KEYS; do
            [ "$(field "$key" "$from")" = "$(field "$key" "$expected")" ] ||
                fail "round $round: restored $key $(field "$key" "$from") is not the saved $(field "$key" "$expected")"
        done
        echo "round $round: restored revision $restored: $(field day "$from") $(field phase "$from")," \
            "money $(field money "$from"), sales $(field sales "$from")"
    fi
    expected_revision="$restored"
    expected="$from"
done

# A last host restored from the save and a new guest play the day on to the next preparation and agree.
kill_now host
stop guest-1
final=(--pwk-store --pwk-guest-count=1 --pwk-day-seconds=60)
start host --pwk-local-host --pwk-port="$port" "${final[@]}" --pwk-save-dir="$saves_dir" --pwk-restore
wait_for "$work/host.out" '^\[Session\] host restored slot store-1 revision [0-9]+' 40 || fail "the last save does not open"
wait_for "$work/host.out" '^\[Session\] host listening on port' 40 || fail "the last host does not listen"
start guest-2 --pwk-local-guest --pwk-player-id=guest-2 --pwk-port="$port" "${final[@]}"
finish guest-2 || fail "the last guest exited with $?"
finish host || fail "the last host exited with $?"
host="$(grep '^\[Session\] final host ' "$work/host.out")" || fail "no final line of the last host"
guest="$(grep '^\[Session\] final guest-2 ' "$work/guest-2.out")" || fail "no final line of the last guest"
echo "$host"
[ "$(field ready "$host")/$(field phase "$host")" = "yes/Preparation" ] || fail "the last host did not end the day"
for key in $KEYS paid revenue; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] || fail "the last host and guest disagree on $key"
done
echo "PASS: $ROUNDS rounds ($unseen restored a write reported too late) in $(elapsed_since "$began") s"
