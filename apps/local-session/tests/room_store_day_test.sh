#!/usr/bin/env bash
# A store over a ZadEzi room on the platform stand-in (127.0.0.1), as a host and a guest process (about 2.5 min):
# 1. The host signs in, creates the room for its store and lists it; the guest signs in, finds the room in the
#    directory's list, joins and gets ready; the host starts gameplay through the lobby and both bots play day 1.
#    Both reached gameplay, agree on the settlement, money, prices and lanes with day 2 in preparation, the host
#    leaves the room once its day is played, and the guest then takes the lost-room return: the host's departure
#    ("房主已关闭房间或离开，已返回大厅。") is no recoverable loss, so no recovery is offered.
# 2. A new room of the two; once both play, the stand-in goes away: a recoverable loss of the service, so both
#    are offered the recovery, the host "继续" (its store's latest save in a new room), the guest "重进原房".
# Command lines aiming the room beyond this machine, or without an account, are refused first.
#
#   room_store_day_test.sh PATH-TO-pellowick-local-session PATH-TO-pellowick-platform-standin
set -uo pipefail

readonly APP="${1:?usage: room_store_day_test.sh PATH-TO-pellowick-local-session PATH-TO-pellowick-platform-standin}"
readonly STANDIN="${2:?usage: room_store_day_test.sh PATH-TO-pellowick-local-session PATH-TO-pellowick-platform-standin}"
readonly SAFETY_SECONDS=360

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP="applied revision"
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

# 1. Refused command lines: exit code 2 before anything is reached.
refused=(
    "--pwk-room-host=10.1.2.3:4000 --pwk-room-account=alice"
    "--pwk-room-join=0.0.0.0:4000 --pwk-room-account=bob"
    "--pwk-room-join=127.0.0.1:0 --pwk-room-account=bob"
    "--pwk-room-join=127.0.0.1:4000"
    "--pwk-room-join=127.0.0.1:4000 --pwk-room-account=b;ob"
    "--pwk-room-host=127.0.0.1:4000 --pwk-room-join=127.0.0.1:4000 --pwk-room-account=alice"
    "--pwk-room-host=127.0.0.1:4000 --pwk-room-account=alice --pwk-lan-room=Shop"
)
for line in "${refused[@]}"; do
    # shellcheck disable=SC2086
    timeout 10 "$APP" $line > /dev/null 2>&1
    code=$?
    [ "$code" -eq 2 ] || fail "'$line' exited with $code, not 2"
done

# The stand-in with two test accounts of its own, on a free loopback port: start_standin NAME sets `port`.
start_standin() {
    mkdir -p "$work/$1"
    cat > "$work/$1/accounts.json" << 'JSON'
{"accounts": [{"id": "alice", "token": "t-alice", "name": "Alice"}, {"id": "bob", "token": "t-bob", "name": "Bob"}]}
JSON
    "$STANDIN" --state "$work/$1" > "$work/$1.log" 2> "$work/$1.err" &
    pids[$1]=$!
    wait_for "$work/$1.log" '^listening [0-9]+$' 10 || fail "the stand-in did not start"
    port="$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/$1.log")"
}
start_standin standin

# 2. The host, then the guest; the accounts' tokens go through the environment only.
PELLOWICK_STANDIN_TOKEN=t-alice start host --pwk-room-host=127.0.0.1:"$port" --pwk-room-account=alice \
    --pwk-room-name=Corner --pwk-save-dir="$work/saves"
wait_for "$work/host.out" '^\[Session\] alice hosting room Corner \(' 20 || fail "the host did not open its room"
PELLOWICK_STANDIN_TOKEN=t-bob start guest --pwk-room-join=127.0.0.1:"$port" --pwk-room-account=bob \
    --pwk-room-name=Corner

for name in host guest; do
    finish "$name" || fail "$name exited with $?"
done
host="$(grep '^\[Session\] final alice ' "$work/host.out")" || fail "no final line of the host"
guest="$(grep '^\[Session\] final bob ' "$work/guest.out")" || fail "no final line of the guest"
echo "$host"
echo "$guest"
grep -E '^\[Session\] (alice|bob) (found|hosting|starting gameplay|lobby gameplay|day played|lost the|recovery|no recovery)' \
    "$work/host.out" "$work/guest.out"
grep -q '^\[Session\] bob found room Corner 1/2 in the directory$' "$work/guest.out" || fail "the guest's directory row"
grep -q '^\[Session\] bob ready$' "$work/guest.out" || fail "the guest did not get ready"
grep -q '^\[Session\] alice starting gameplay with 2 players ready$' "$work/host.out" || fail "the host's start"
for name in alice:host bob:guest; do
    grep -q "^\[Session\] ${name%%:*} lobby gameplay in StorePrototype with 2 players$" "$work/${name#*:}.out" ||
        fail "${name%%:*} did not reach gameplay through the lobby"
done
for key in day phase entered paid revenue sales money prices lanes units; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] || fail "host and guest differ in $key"
done
[ "$(field day "$host")/$(field phase "$host")" = "2/Preparation" ] || fail "day 2 is not in preparation"
[ "$(field paid "$host")" -ge 3 ] || fail "fewer than 3 customers paid"
grep -q "checkpoint=yes" <<< "$host" || fail "no checkpoint"
grep -q '^\[Session\] alice day played, leaving the room$' "$work/host.out" || fail "the host did not leave"
grep -q '^\[Session\] bob lost the room: 房主已关闭房间或离开，已返回大厅。 \[' "$work/guest.out" ||
    fail "the guest did not take the lost-room return"
grep -q '^\[Session\] bob no recovery offered$' "$work/guest.out" || fail "the guest's recovery decision"
# Both stores reported through the application's analytics front into the stand-in's sink: the day's store
# events (the host's store of its day) and each player's presence in the room.
sink="$work/standin/analytics.jsonl"
[ -s "$sink" ] || fail "the stand-in's analytics sink is empty"
for name in store_day_opened store_day_core participation_interval; do
    grep -q "\"name\":\"#$name\"" "$sink" || fail "no $name event in the analytics sink"
done
[ "$(grep -c '"name":"#participation_interval"' "$sink")" -ge 2 ] || fail "not both players' presence in the sink"

# 3. A new room; the stand-in goes away while both play.
kill_now standin
start_standin standin-2
PELLOWICK_STANDIN_TOKEN=t-alice start host-2 --pwk-room-host=127.0.0.1:"$port" --pwk-room-account=alice \
    --pwk-room-name=Corner --pwk-save-dir="$work/saves-2"
wait_for "$work/host-2.out" '^\[Session\] alice hosting room Corner \(' 20 || fail "the second host did not open its room"
PELLOWICK_STANDIN_TOKEN=t-bob start guest-2 --pwk-room-join=127.0.0.1:"$port" --pwk-room-account=bob \
    --pwk-room-name=Corner
wait_for "$work/guest-2.out" '^\[Session\] bob lobby gameplay in StorePrototype' 40 || fail "the second room did not play"
sleep 2
kill_now standin-2
for name in host-2 guest-2; do
    wait_for "$work/$name.out" '^\[Session\] [a-z]+ (recovery offered|no recovery offered)' 60 ||
        fail "$name took no lost-room return"
    finish "$name"
done
grep -E '^\[Session\] (alice|bob) (lost the|recovery|no recovery)' "$work/host-2.out" "$work/guest-2.out"
lost='与联机服务的网络连接已断开。'
grep -q "^\[Session\] alice recovery offered: 继续 / 返回主菜单: $lost 从这家店最近一次本机存档重开联机房，保留原可见范围。$" \
    "$work/host-2.out" || fail "the host was not offered to reopen its store"
grep -q "^\[Session\] bob recovery offered: 重进原房 / 返回主菜单: $lost 可以尝试重新加入原房间。$" "$work/guest-2.out" ||
    fail "the guest was not offered to rejoin"
echo "PASS"
