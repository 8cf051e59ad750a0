#!/usr/bin/env bash
# Four game windows in one store (run under xvfb-run): a host and three windows joining it with --pwk-join= and
# no id of their own, sharing one profile folder, so each takes its own profile slot's id. All four reach Ready
# and see each other: every window's room line names the same four players (the host and three distinct guests,
# each window's own among them), its scene draws the other three players' figures and no two players stand
# inside each other (each window on a spawn of its own). After the four played on together for a while, SIGTERM
# ends every window cleanly, each saying the frames a second of its last frames (their median's).
# Then the same four meet from the lobby over the machine's platform stand-in: each on a profile of its own signs
# in, the host creates a room (创建房间) and the three guests type its code and get ready; the host starts once all
# four are in. Every window knows the other three (their name plates), and every window's frame of its store (kept under
# ARTIFACTS/NAME with its frame of the room's lobby page) shows the store, not the lobby's room page drawn over it;
# all four leave for the lobby, which comes back with its backdrop, and end on SIGTERM, saying their frame rate there.
# The frame rates are logged for reading, not judged: how fast four windows draw is engine_desktop_bench's
# FourPlayerFrame, a benchmark, and a test's pass may not hang on the machine's load.
# Usage: four_windows_test.sh GAME [ARTIFACTS]
set -uo pipefail
game="$1"
windows=(host guest1 guest2 guest3)
logs=("${windows[@]}" lobby-host lobby-guest1 lobby-guest2 lobby-guest3)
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
# The window's frames a second when it was asked to stop (its last frames' median), as it said it.
frame_rate() {
  local rate
  rate="$(sed -n 's/^pellowick-game: \([0-9.]*\) frames a second (the median frame) over .*/\1/p' "$work/$1.out" | tail -n 1)"
  [ -n "$rate" ] || fail "$1 said no frame rate when asked to stop"
  echo "$1: $rate frames a second"
}
# A lobby window's players by their account ids: the other players whose name plates its store keeps (its last
# "sees plates" line), sorted, one a line.
plate_ids() {
  sed -n 's/^pellowick-game: sees plates \([^;]*\);.*/\1/p' "$work/$1.out" | tail -n 1 | tr ',' '\n' |
    sed 's/=.*//' | grep -v '^-$' | sort -u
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
# The four play on together, so that each window's last frames are the shared store's, not its loading's.
sleep 10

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
  frame_rate "$name"
done

# The lobby's road: four profiles, one room by its code, the lobby put away in every window.
artifacts="${2:-$work/artifacts}"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=1 PELLOWICK_ROOM_PILOT_PLAYERS=4
export PELLOWICK_ROOM_PILOT_LEAVE_WHEN="$work/all-seen"
lobby=(lobby-host lobby-guest1 lobby-guest2 lobby-guest3)
for name in "${lobby[@]}"; do
  role=guest
  [ "$name" = lobby-host ] && role=host
  mkdir -p "$artifacts/$name"
  rm -f "$artifacts/$name"/room-*.png
  PELLOWICK_ROOM_PILOT="$role" PELLOWICK_ROOM_PILOT_SHOTS="$artifacts/$name" "$game" --pwk-profile="${name#lobby-}" \
    > "$work/$name.out" 2> "$work/$name.err" &
  pids[$name]=$!
  # The first window starts the stand-in; the others find it.
  [ "$name" = lobby-host ] && { wait_for "$work/$name.out" 'the platform stand-in listens on' 120 || fail "the lobby host found no stand-in"; }
done
for name in "${lobby[@]}"; do
  wait_for "$work/$name.out" '^pellowick-game: room pilot: the store is on screen$' 240 || fail "the $name did not reach the store"
done
# Each window keeps the plates of three others; together they are four players, each window missing only itself.
deadline=$(( SECONDS + 60 ))
for name in "${lobby[@]}"; do
  until [ "$(plate_ids "$name" | grep -c .)" -eq 3 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$name does not know the other three: its plates are '$(plate_ids "$name" | paste -sd,)'"
    sleep 0.5
  done
done
everyone="$(for name in "${lobby[@]}"; do plate_ids "$name"; done | sort -u)"
[ "$(grep -c . <<< "$everyone")" -eq 4 ] || fail "the lobby windows name more or fewer than four players: $(paste -sd, <<< "$everyone")"
selves="$(for name in "${lobby[@]}"; do comm -23 <(echo "$everyone") <(plate_ids "$name"); done | sort -u | grep -c .)"
[ "$selves" -eq 4 ] || fail "the lobby windows are not four players each seeing the other three"
shots=""
for name in "${lobby[@]}"; do
  store_not_under_lobby "$name" "$artifacts/$name"
  shots="$shots, $name $kept"
done
touch "$work/all-seen"
for name in "${lobby[@]}"; do
  room_left "$name" 120
  wait_for "$work/$name.out" '^pellowick-game: lobby: the backdrop (shows|is missing)$' 30 ||
    fail "the $name's lobby screens did not come back"
  grep -q '^pellowick-game: lobby: the backdrop shows$' "$work/$name.out" || fail "the $name's lobby came back without its backdrop"
done
for name in "${lobby[@]}"; do
  kill -TERM "${pids[$name]}"
  ends_within "$name" 60
  frame_rate "$name"
done
echo "PASS: four windows with their own ids see each other, directly and from the lobby, where every store took its window (room panel pixels kept:${shots#,})"
