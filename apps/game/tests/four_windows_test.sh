#!/usr/bin/env bash
# Four game windows in one store (run under xvfb-run): a host and three windows joining it with --pwk-join= and
# no id of their own, sharing one profile folder, so each takes its own profile slot's id. All four reach Ready
# and see each other: every window's room line names the same four players (the host and three distinct guests,
# each window's own among them), its scene draws the other three players' figures and no two players stand
# inside each other (each window on a spawn of its own). SIGTERM then ends every window cleanly.
# Usage: four_windows_test.sh GAME
set -uo pipefail
game="$1"
windows=(host guest1 guest2 guest3)
logs=("${windows[@]}")
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
# The window's last room line: "PLAYERS;DRAWN;OVERLAPPING", each a comma-separated sorted list ("-": none).
room() {
  sed -n 's/^pellowick-game: room players \([^;]*\); figures drawn \([^;]*\); overlapping \(.*\)$/\1;\2;\3/p' \
    "$work/$1.out" | tail -n 1
}
# The window's own player id.
own_id() {
  if [ "$1" = host ]; then
    echo host
  else
    sed -n 's/^\[Session\] \([^ ]*\) Ready$/\1/p' "$work/$1.out" | head -n 1
  fi
}
# Whether the window's room line says it sees the other three: four players with its own id among them, the
# figures drawn are exactly the other three, and no two of the four stand inside each other.
sees_all() {
  local line players drawn self expected
  line="$(room "$1")"
  players="${line%%;*}"
  drawn="${line#*;}"
  [ "${drawn#*;}" = "-" ] || return 1
  drawn="${drawn%%;*}"
  self="$(own_id "$1")"
  [ -n "$self" ] || return 1
  [ "$(tr ',' '\n' <<< "$players" | sort -u | wc -l)" -eq 4 ] || return 1
  tr ',' '\n' <<< "$players" | grep -qx -- "$self" || return 1
  expected="$(tr ',' '\n' <<< "$players" | grep -vx -- "$self" | paste -sd,)"
  [ "$drawn" = "$expected" ]
}

"$game" --pwk-save-dir="$work/saves" > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'hosting the store on port' 60 || fail "the host did not open its store"
port="$(sed -n 's/^pellowick-game: hosting the store on port \([0-9]*\)$/\1/p' "$work/host.out")"
for name in guest1 guest2 guest3; do
  "$game" --pwk-join="$port" --pwk-profile-dir="$work/profiles" > "$work/$name.out" 2> "$work/$name.err" &
  pids[$name]=$!
done
for name in guest1 guest2 guest3; do
  wait_for "$work/$name.out" '^\[Session\] [^ ]+ Ready$' 60 || fail "$name did not reach Ready"
done
ids="$(for name in guest1 guest2 guest3; do own_id "$name"; done | sort -u | grep -c .)"
[ "$ids" -eq 3 ] || fail "the three joining windows do not have three ids of their own"

deadline=$(( SECONDS + 60 ))
for name in "${windows[@]}"; do
  until sees_all "$name"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$name does not see the other three: its room line is '$(room "$name")'"
    sleep 0.5
  done
  echo "$name ($(own_id "$name")): $(room "$name")"
done
players="$(room host)"
players="${players%%;*}"
for name in guest1 guest2 guest3; do
  line="$(room "$name")"
  [ "${line%%;*}" = "$players" ] || fail "$name names other players than the host: ${line%%;*} / $players"
done

for name in guest1 guest2 guest3 host; do
  kill -TERM "${pids[$name]}"
  for _ in $(seq 1 300); do
    kill -0 "${pids[$name]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${pids[$name]}" 2>/dev/null && fail "SIGTERM did not end $name within 30 s"
  wait "${pids[$name]}"
  status=$?
  unset "pids[$name]"
  [ "$status" -eq 0 ] || fail "$name ended with status $status on SIGTERM"
  grep -Eq '^pellowick-game: [0-9]+ frames drawn$' "$work/$name.out" || fail "$name did not end cleanly"
done
echo "PASS: four windows with their own ids see each other"
