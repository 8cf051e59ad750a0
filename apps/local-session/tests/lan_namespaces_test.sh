#!/usr/bin/env bash
# A local-network room across two network namespaces of the test's own, joined by a veth pair on a private
# subnet that exists only inside them, with packet loss on the link. The host listens on every interface of
# namespace A at the default port; two guests in namespace B search for it, guest-1 by the subnet's broadcast
# address and guest-2 by the host's address. Each end silently loses a tenth of the UDP and TCP packets that
# arrive over the link, and the host's end every other discovery datagram (the very first search always
# goes unanswered).
# Passes when each guest found the room by search (guest-1 only after searching again), both reached Ready,
# commits flowed while packets were lost and the three processes end on the same revision, counter and hash.
# Where network namespaces, a veth pair or nftables are not available it prints one "SKIP: ..." line and
# exits with 77. Run as root; the machine's own interfaces and routes are never touched.
#
#   lan_namespaces_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: lan_namespaces_test.sh PATH-TO-pellowick-local-session}"
readonly SAFETY_SECONDS=80
readonly SKIP_CODE=77
readonly NS_HOST="pwk-lan-a-$$" NS_GUEST="pwk-lan-b-$$"
readonly LINK_HOST="pwk-a-$$" LINK_GUEST="pwk-b-$$"
readonly HOST_ADDRESS=10.213.7.1 GUEST_ADDRESS=10.213.7.2 BROADCAST=10.213.7.255
readonly PORT=47741
# Each guest adds to the counter once a second until this long after its start, over the lossy link.
readonly SUBMIT_SECONDS=30
# The host's revision grows by at least this much while the room plays.
readonly MIN_COMMITS=8

FAIL_OUT_LINES=25
FAIL_ERR_LINES=5
FAIL_SKIP='applied revision'
# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

# The processes go first, then the namespaces this run made (the veth pair and rules inside them go too).
created=()
remove_namespaces() {
    local namespace
    cleanup
    for namespace in "${created[@]}"; do
        ip netns del "$namespace" 2> /dev/null
    done
}
trap remove_namespaces EXIT

skip() {
    echo "SKIP: $* (this test needs root, network namespaces, veth and nftables)"
    exit "$SKIP_CODE"
}

# start_in NAMESPACE NAME ARGS...: `start`, inside the namespace.
start_in() {
    local namespace="$1" name="$2"
    shift 2
    ip netns exec "$namespace" "$APP" "$@" --pwk-seconds="$SAFETY_SECONDS" > "$work/$name.out" 2> "$work/$name.err" &
    pids[$name]=$!
}

# loss_rules LINK: the nftables table of one namespace that loses packets arriving over LINK, so that the
# sender never learns of it, as on a real lossy link: every other discovery datagram (only the host's side
# sees them) and a tenth of every other UDP and TCP packet.
loss_rules() {
    cat << EOF
table inet pwk_loss {
    counter discover_dropped {}
    counter udp_dropped {}
    counter tcp_dropped {}
    chain input {
        type filter hook input priority filter; policy accept;
        iifname "$1" udp dport $PORT numgen inc mod 2 == 0 counter name "discover_dropped" drop
        iifname "$1" meta l4proto udp numgen random mod 100 < 10 counter name "udp_dropped" drop
        iifname "$1" meta l4proto tcp numgen random mod 100 < 10 counter name "tcp_dropped" drop
    }
}
EOF
}

# dropped COUNTER: the packets both namespaces' named counter has dropped.
dropped() {
    local namespace total=0 packets
    for namespace in "$NS_HOST" "$NS_GUEST"; do
        packets="$(ip netns exec "$namespace" nft list counter inet pwk_loss "$1" | grep -Eo 'packets [0-9]+')"
        total=$((total + ${packets#packets }))
    done
    echo "$total"
}

began="$(now)"

# 1. The namespaces and the lossy link. Every interface and rule is made inside them.
[ "$(id -u)" -eq 0 ] || skip "not running as root"
command -v ip > /dev/null || skip "the ip command (iproute2) is not installed"
command -v nft > /dev/null || skip "the nft command (nftables) is not installed"
for namespace in "$NS_HOST" "$NS_GUEST"; do
    ip netns add "$namespace" 2> "$work/setup.err" ||
        skip "cannot create a network namespace: $(head -n 1 "$work/setup.err")"
    created+=("$namespace")
done
ip link add "$LINK_HOST" netns "$NS_HOST" type veth peer name "$LINK_GUEST" netns "$NS_GUEST" 2> "$work/setup.err" ||
    skip "cannot create a veth pair: $(head -n 1 "$work/setup.err")"
{
    ip -n "$NS_HOST" addr add "$HOST_ADDRESS/24" broadcast "$BROADCAST" dev "$LINK_HOST" &&
        ip -n "$NS_GUEST" addr add "$GUEST_ADDRESS/24" broadcast "$BROADCAST" dev "$LINK_GUEST" &&
        ip -n "$NS_HOST" link set lo up && ip -n "$NS_GUEST" link set lo up &&
        ip -n "$NS_HOST" link set "$LINK_HOST" up && ip -n "$NS_GUEST" link set "$LINK_GUEST" up
} 2> "$work/setup.err" || fail "cannot set up the link: $(head -n 1 "$work/setup.err")"
for side in "$NS_HOST $LINK_HOST" "$NS_GUEST $LINK_GUEST"; do
    read -r namespace link <<< "$side"
    loss_rules "$link" | ip netns exec "$namespace" nft -f - 2> "$work/setup.err" ||
        skip "nftables refused the loss rules: $(head -n 1 "$work/setup.err")"
done
echo "namespaces $NS_HOST ($HOST_ADDRESS) and $NS_GUEST ($GUEST_ADDRESS), losing packets at both ends"

# 2. The host on every interface of namespace A at the default port, waiting for two guests.
at_host="${HOST_ADDRESS//./\\.}:$PORT"
start_in "$NS_HOST" host --pwk-lan-host=0.0.0.0 --pwk-guest-count=2
wait_for "$work/host.out" "^\[Session\] host hosting room Pellowick at $at_host$" 15 ||
    fail "the host did not open its room at $HOST_ADDRESS:$PORT"

# 3. The guests, one after the other, find the room by search across the link and reach Ready.
players=1
for guest in "guest-1 $BROADCAST" "guest-2 $HOST_ADDRESS"; do
    read -r name target <<< "$guest"
    start_in "$NS_GUEST" "$name" --pwk-lan-join --pwk-lan-discovery="$target" --pwk-player-id="$name" \
        --pwk-submit-seconds="$SUBMIT_SECONDS"
    row="Pellowick $players/4 等待中 at $at_host/[0-9a-f]{32}"
    wait_for "$work/$name.out" "^\[Session\] $name found room $row$" 30 ||
        fail "$name did not find the room with $players/4 等待中 by searching $target"
    wait_for "$work/$name.out" "^\[Session\] $name Ready$" 30 || fail "$name did not reach Ready"
    echo "$name found the room by searching $target and is Ready ($(elapsed_since "$began") s)"
    players=$((players + 1))
done
# The first discovery datagram of the run was dropped: guest-1 had to search again.
grep -q '^\[Session\] guest-1 no room to join yet, searching again$' "$work/guest-1.out" ||
    fail "guest-1 found the room with its first search although that search was dropped"
for name in host guest-1 guest-2; do
    wait_for "$work/$name.out" "^\[Session\] $name gameplay started" 15 || fail "$name did not start gameplay"
done

# 4. The guests add to the counter over the lossy link; every process settles on the same revision.
tcp_before="$(dropped tcp_dropped)"
revision_before="$(last_revision "$work/host.out")"
wait_settled $((revision_before + MIN_COMMITS)) $((SUBMIT_SECONDS + 30)) guest-1 guest-2 ||
    fail "the commits did not settle on every process (host at revision $(last_revision "$work/host.out"))"
tcp_during="$(($(dropped tcp_dropped) - tcp_before))"
echo "all agree on revision $revision; lost on the link: $(dropped discover_dropped) discovery," \
    "$(dropped udp_dropped) other UDP and $(dropped tcp_dropped) TCP packets ($tcp_during while playing)"
[ "$tcp_during" -gt 0 ] || fail "no TCP packet was lost while the room played"

# 5. Everyone stops cleanly; the final lines agree.
stop_and_agree guest-1 guest-2 host
echo "$finals" | grep -vq "ready=yes revision=$revision " && fail "a process ended on another state"
echo "PASS in $(elapsed_since "$began") s"
