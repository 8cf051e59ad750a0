#!/usr/bin/env bash
# A guest whose content differs from the host's (another business day, so another content hash) is refused at its
# handshake and stops for good: it says why once ("房间内容与本机不一致"), begins no second handshake and ends on its
# own with a failing status, while the host never sees it Ready.
#
#   content_mismatch_test.sh PATH-TO-pellowick-local-session
set -uo pipefail

readonly APP="${1:?usage: content_mismatch_test.sh PATH-TO-pellowick-local-session}"
# Every process ends on its own after this long, even if this script cannot stop it.
readonly SAFETY_SECONDS=60

# shellcheck source=session_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_processes.sh"

start host --pwk-local-host --pwk-port=0 --pwk-store --pwk-guest-count=1 --pwk-day-seconds=60
wait_for "$work/host.out" '^\[Session\] host listening on port [0-9]+' 20 || fail "the host did not report its port"
port="$(sed -n 's/^\[Session\] host listening on port \([0-9]*\).*/\1/p' "$work/host.out" | head -n 1)"
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" --pwk-store --pwk-guest-count=1 \
  --pwk-day-seconds=120
wait_for "$work/guest-1.out" '^\[Session\] guest-1 stopped: 房间内容与本机不一致 \(.*AssetCatalogMismatch.*\)$' 20 ||
  fail "the refused guest did not stop with the reason"
# It ends by itself, and a refused handshake is not tried again meanwhile.
for _ in $(seq 1 100); do
  kill -0 "${pids[guest-1]}" 2> /dev/null || break
  sleep 0.1
done
kill -0 "${pids[guest-1]}" 2> /dev/null && fail "the refused guest goes on running"
finish guest-1 && fail "the refused guest ended as if it had played"
[ "$(grep -c 'stopped: 房间内容与本机不一致' "$work/guest-1.out")" -eq 1 ] || fail "the reason was not said exactly once"
[ "$(grep -c 'handshake' "$work/guest-1.out")" -eq 1 ] || fail "the refused guest began another handshake"
grep -q 'peer guest-1 Ready' "$work/host.out" && fail "the host let the refused guest in"
stop host > /dev/null
echo "PASS: the refused guest stopped once with the reason"
