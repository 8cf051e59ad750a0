#!/usr/bin/env bash
# Discovery under a flood, in a network namespace of the test's own (only its loopback interface is up, so
# every datagram stays inside it): a local-network host on every interface at the default port, and eight
# addresses (127.0.0.2 to 127.0.0.9) each sending it 250 "discover" datagrams a second, far beyond its answer
# budget. An address with no answer yet in a second is still answered: all five searches of a real searcher
# from 127.0.0.20 list the room, and a guest process finds it by search and reaches Ready.
# Where network namespaces are not available it prints one "SKIP: ..." line and exits with 77.
#
#   discovery_flood_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: discovery_flood_test.sh PATH-TO-pellowick-local-session}"
readonly SAFETY_SECONDS=45
readonly SKIP_CODE=77
readonly NS="pwk-flood-$$"
readonly PORT=47741
readonly PROBE="$(dirname "${BASH_SOURCE[0]}")/seat_probe.py"

# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

made_namespace=no
remove_namespace() {
    cleanup
    [ "$made_namespace" = yes ] && ip netns del "$NS" 2> /dev/null
}
trap remove_namespace EXIT

skip() {
    echo "SKIP: $* (this test needs root and network namespaces)"
    exit "$SKIP_CODE"
}

[ "$(id -u)" -eq 0 ] || skip "not running as root"
command -v ip > /dev/null || skip "the ip command (iproute2) is not installed"
ip netns add "$NS" 2> "$work/setup.err" || skip "cannot create a network namespace: $(head -n 1 "$work/setup.err")"
made_namespace=yes
ip netns exec "$NS" ip link set lo up || skip "cannot bring up the namespace's loopback"

# in_ns NAME COMMAND...: runs COMMAND in the namespace in the background, output to NAME.out / NAME.err.
in_ns() {
    local name="$1"
    shift
    ip netns exec "$NS" "$@" > "$work/$name.out" 2> "$work/$name.err" &
    pids[$name]=$!
}

in_ns host "$APP" --pwk-lan-host --pwk-lan-room=Shop --pwk-guest-count=1 --pwk-seconds="$SAFETY_SECONDS"
wait_for "$work/host.out" '^\[Session\] host hosting room Shop at ' 15 || fail "the host did not open its room"

in_ns flood python3 "$PROBE" flood "$PORT" 20
sleep 2  # the flood is under way and the budget of every second spent
in_ns searcher python3 "$PROBE" search "$PORT" 5
finish searcher
listed="$(grep -c 'listed 1 rooms' "$work/searcher.out")"
grep -E 'search [0-9]' "$work/searcher.out"
[ "$listed" -eq 5 ] || fail "only $listed of 5 searches listed the room during the flood"

in_ns guest-1 "$APP" --pwk-lan-join --pwk-port="$PORT" --pwk-lan-discovery=127.0.0.1 --pwk-lan-room=Shop \
    --pwk-player-id=guest-1 --pwk-seconds="$SAFETY_SECONDS"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 found room Shop 1/4 ' 10 || fail "guest-1 did not find the room"
wait_for "$work/guest-1.out" '^\[Session\] guest-1 Ready$' 20 || fail "guest-1 did not reach Ready"
finish flood
grep -E 'flooded' "$work/flood.out"
echo "PASS"
