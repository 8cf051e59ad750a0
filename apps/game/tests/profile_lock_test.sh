#!/usr/bin/env bash
# Player profiles (run under xvfb-run): a game on profile "host" runs; a second game on the same profile is refused
# with the message naming the profile switch and changes nothing; a game on profile "second" runs beside the first,
# saving to its own folder. SIGTERM ends both cleanly, and a new game on "host" is allowed again.
# lobby: two games on profile "host", both started into the lobby (the first over the store its earlier run kept):
# the second says on screen that another process uses the profile and ends, having written nothing in the data
# folder (every file and folder keeps its size, hash and modification time while the first is idle); a direct
# store on "host" is refused beside the lobby too, and so are the offline, test-bench and development-guest windows;
# SIGTERM ends the first cleanly and a new lobby on "host" opens.
# Usage: profile_lock_test.sh GAME [store|lobby]
set -uo pipefail
game="$1"
mode="${2:-store}"
work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT
declare -A pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  # The platform stand-in a lobby started outlives it: ended here with the test's data folder.
  local standin
  standin="$(sed -n 's/.*"pid": *\([0-9]*\).*/\1/p' "$XDG_DATA_HOME/pellowick/platform-standin/daemon.json" 2>/dev/null)"
  [ -n "$standin" ] && kill -TERM "$standin" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; tail -n 20 "$work"/*.log; exit 1; }
wait_for() {  # pattern file seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    grep -q "$1" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
start() {  # name profile
  "$game" --pwk-store --pwk-profile="$2" > "$work/$1.out.log" 2> "$work/$1.err.log" &
  pids[$1]=$!
  wait_for "hosting the store" "$work/$1.out.log" 90 || fail "$1 did not open its store"
}
stop() {  # name
  kill -TERM "${pids[$1]}"
  wait "${pids[$1]}"
  local status=$?
  unset "pids[$1]"
  [ "$status" -eq 0 ] || fail "$1 ended with status $status"
}

profiles="$XDG_DATA_HOME/pellowick/profiles"

# Every file and folder of the data folder but the platform stand-in's (its own process writes there): path, type,
# size, modification time and, for a file, its hash.
listing() {
  (cd "$XDG_DATA_HOME/pellowick" && find . -path ./platform-standin -prune -o -printf '%p %y %s %T@\n' | sort |
    while read -r path kind size time; do
      hash=-
      [ "$kind" = f ] && hash="$(sha256sum < "$path" | cut -c1-64)"
      echo "$path $kind $size $time $hash"
    done)
}
lobby() {  # name [switches...]: a game started into the lobby
  local name="$1"
  shift
  "$game" --pwk-profile=host "$@" > "$work/$name.out.log" 2> "$work/$name.err.log" &
  pids[$name]=$!
  wait_for "lobby: the lobby view is shown" "$work/$name.out.log" 90 || fail "$name did not show the lobby"
}

if [ "$mode" = lobby ]; then
  # An earlier run's store on the profile: the lobby pilot signs in and opens store 1, which SIGTERM saves.
  lobby kept --pwk-lobby-pilot=1
  wait_for "the store is on screen" "$work/kept.out.log" 90 || fail "the earlier run did not open its store"
  stop kept
  compgen -G "$XDG_DATA_HOME/pellowick/Stores/*/*/ZadEziAccounts/*/shop-*.save" > /dev/null ||
    fail "the earlier run kept no store"

  lobby first
  sleep 2  # the first's start-up writes are done: it waits on the landing page
  listing > "$work/before.txt"
  # The second is pressed towards the same store: were it let in, it would sign in and save there.
  timeout 60 "$game" --pwk-profile=host --pwk-lobby-pilot=1 > "$work/second.out.log" 2> "$work/second.err.log"
  status=$?
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "the second lobby on the profile was not refused (status $status)"
  grep -Eq "^pellowick-game: lobby: Another Pellowick process is using $profiles/host\." "$work/second.out.log" ||
    fail "the second lobby did not say on screen why it was refused"
  grep -q -- "--pwk-profile=NAME" "$work/second.err.log" || fail "the refusal does not name the profile switch"
  ! grep -Eq "lobby: (the lobby view is shown|signing in|pilot:)" "$work/second.out.log" ||
    fail "the refused lobby went on: $(grep -E 'lobby: ' "$work/second.out.log" | tail -n 3)"
  "$game" --pwk-store --pwk-profile=host --pwk-frames=30 > "$work/store.out.log" 2> "$work/store.err.log" &&
    fail "a direct store on the lobby's profile was not refused"
  grep -q "hosting the store" "$work/store.out.log" && fail "the refused direct store opened a store"
  # The development start-up modes hold the profile too: each is refused with the reason in its window.
  for dev in --pwk-offline --pwk-test-bench --pwk-dev-guest; do
    timeout 60 "$game" "$dev" --pwk-profile=host --pwk-frames=30 > "$work/dev.out.log" 2> "$work/dev.err.log"
    status=$?
    [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$dev on the lobby's profile was not refused (status $status)"
    grep -Eq "^pellowick-game: refused: Another Pellowick process is using $profiles/host\." "$work/dev.out.log" ||
      fail "$dev did not say in its window why it was refused: $(tail -n 3 "$work/dev.out.log")"
    grep -q "start-up mode" "$work/dev.out.log" && fail "$dev started its mode on a profile in use"
  done
  kill -0 "${pids[first]}" 2>/dev/null || fail "the first lobby ended when the others were refused"
  listing > "$work/after.txt"
  diff "$work/before.txt" "$work/after.txt" > "$work/changed.txt" ||
    fail "the refused games changed the data folder: $(head -n 6 "$work/changed.txt")"
  echo "the second lobby on the profile was refused: $(sed -n 's/^pellowick-game: lobby: //p' "$work/second.out.log")"
  stop first
  lobby again
  stop again
  echo "PASS"
  exit 0
fi

start first host
grep -q "saves to $profiles/host/saves" "$work/first.out.log" || fail "the first game does not save to its profile"

"$game" --pwk-store --pwk-profile=host --pwk-frames=30 > "$work/refused.out.log" 2> "$work/refused.err.log"
status=$?
[ "$status" -ne 0 ] || fail "a second game on the same profile was not refused"
grep -q -- "--pwk-profile=NAME" "$work/refused.err.log" || fail "the refusal does not name the profile switch"
grep -q "hosting the store" "$work/refused.out.log" && fail "the refused game opened a store"
kill -0 "${pids[first]}" 2>/dev/null || fail "the first game ended when the second was refused"

start second second
grep -q "saves to $profiles/second/saves" "$work/second.out.log" || fail "the second profile does not save apart"
kill -0 "${pids[first]}" 2>/dev/null || fail "the first game ended beside the second"
echo "two profiles side by side; the same profile refused: $(grep -o 'Another Pellowick process.*' "$work/refused.err.log")"

stop first
stop second
start again host
stop again
echo "PASS"
