#!/usr/bin/env bash
# A joining window whose content differs from its host's (another business day) is refused (run under xvfb-run):
# it stops trying, says why once in the terminal and on the screen ("房间内容与本机不一致"), begins no second
# handshake, and then closes its window by itself, cleanly, long before its frames are done.
# Usage: content_mismatch_window_test.sh GAME LOCAL_SESSION
set -uo pipefail
game="$1"
session="$2"
work="$(mktemp -d)"
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill -9 "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; tail -n 20 "$work/host.out" "$work/out.log" "$work/err.log"; exit 1; }

"$session" --pwk-local-host --pwk-port=0 --pwk-store --pwk-guest-count=1 --pwk-day-seconds=60 --pwk-seconds=120 \
  > "$work/host.out" 2> "$work/host.err" &
host_pid=$!
for _ in $(seq 1 200); do
  grep -q 'host listening on port' "$work/host.out" && break
  sleep 0.1
done
port="$(sed -n 's/^\[Session\] host listening on port \([0-9]*\).*/\1/p' "$work/host.out" | head -n 1)"
[ -n "$port" ] || fail "the host did not report its port"
"$game" --pwk-join="$port" --pwk-player-id=guest-9 --pwk-day-seconds=120 --pwk-frames=900 \
  --pwk-profile-dir="$work/profiles" > "$work/out.log" 2> "$work/err.log"
status=$?
[ "$status" -eq 0 ] || fail "the refused window exited with $status"
[ "$(grep -c '^pellowick-game: 房间内容与本机不一致$' "$work/err.log")" -eq 1 ] ||
  fail "the window did not say why it stopped, once"
[ "$(grep -c 'guest-9 stopped: 房间内容与本机不一致' "$work/out.log")" -eq 1 ] || fail "no stop line in the log"
[ "$(grep -c 'handshake' "$work/out.log")" -eq 1 ] || fail "the refused window began another handshake"
grep -q '^pellowick-game: the window closes: 房间内容与本机不一致$' "$work/out.log" || fail "the window did not close by itself"
frames="$(sed -n 's/^pellowick-game: \([0-9]*\) frames drawn$/\1/p' "$work/out.log")"
[ -n "$frames" ] && [ "$frames" -lt 900 ] || fail "the window stayed open until its frames were done ($frames)"
echo "PASS: the refused window stopped once, said why and closed"
