# Shared by the window tests that start several processes: source it after setting `logs` (the names whose
# $work/NAME.out and .err `fail` shows, and how many lines of each: FAIL_OUT_LINES, FAIL_ERR_LINES). It makes
# `work` (removed at the end, with the platform stand-in of $work/data), `pids` (name -> process id; every one left is killed at the end), `fail`,
# `wait_for FILE REGEX SECONDS`, `count FILE REGEX`, `ends_within NAME SECONDS` (the process ends by itself in
# time, with status 0, and leaves `pids`) and `room_left NAME SECONDS` (the room pilot of NAME is back in the lobby
# in time, its store's departure and its room's both completed). `host_and_joined_windows` plays two pilots'
# plans in two windows of one store and waits for both. `term_within NAME SECONDS` (SIGTERM, and the process ends
# in time, whatever its status) and `denser_within INSIDE AREA OUTSIDE` (a region's changed pixels lie far more
# densely in it than in the rest of a 1280x720 frame) serve the screenshot tests. `store_not_under_lobby NAME DIR`
# (the room pilot's frames of NAME under DIR, PELLOWICK_ROOM_PILOT_SHOTS) fails when its store's frame still shows
# the lobby's room page; it sets `kept` to what it kept of the room panel. `standin_friends [ACCOUNT...]` gives the
# windows a platform stand-in of their own under $work/data whose accounts "host" and "guest" are friends, with
# the further ACCOUNT objects after them.
work="$(mktemp -d)"
declare -A pids=()
cleanup() {
  local name standin
  for name in "${!pids[@]}"; do
    kill -9 "${pids[$name]}" 2>/dev/null
    wait "${pids[$name]}" 2>/dev/null
  done
  # The platform stand-in a window started outlives it: ended here with the test's data folder.
  standin="$(sed -n 's/.*"pid": *\([0-9]*\).*/\1/p' "$work/data/pellowick/platform-standin/daemon.json" 2>/dev/null)"
  [ -n "$standin" ] && kill -TERM "$standin" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  local name
  for name in "${logs[@]}"; do
    echo "---- $name"
    grep -v 'customer .* entered' "$work/$name.out" | tail -n "${FAIL_OUT_LINES:-12}"
    grep -v '^ALSA' "$work/$name.err" | tail -n "${FAIL_ERR_LINES:-4}"
  done
  exit 1
}
wait_for() {  # file extended-regex seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    grep -Eq -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
count() { grep -Ec -- "$2" "$1" 2>/dev/null; }  # file extended-regex
ends_within() {  # name seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    kill -0 "${pids[$1]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${pids[$1]}" 2>/dev/null && fail "the $1 game did not end within $2 s of its close"
  wait "${pids[$1]}"
  local status=$?
  unset "pids[$1]"
  [ "$status" -eq 0 ] || fail "the $1 game ended with status $status"
}
term_within() {  # name seconds
  kill -TERM "${pids[$1]}"
  for _ in $(seq 1 $(( $2 * 10 ))); do
    kill -0 "${pids[$1]}" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "${pids[$1]}" 2>/dev/null && fail "the $1 did not end within $2 s of SIGTERM"
  return 0
}
denser_within() {  # inside area outside (1280x720 frames: the rest of the frame is the whole less the region)
  awk -v i="$1" -v a="$2" -v o="$3" 'BEGIN { exit !(a > 0 && i / a > 4 * (o + 1) / (1280 * 720 - a)) }'
}
room_left() {  # name seconds
  wait_for "$work/$1.out" '^pellowick-game: room pilot: back in the lobby$' "$2" || fail "the $1 did not leave"
  local last
  last="$(grep '^\[LobbyDeparture\] .*result=' "$work/$1.out" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the $1's store departure did not complete: $last"
  last="$(grep '^pellowick-game: \[LobbyDeparture\] .*result=' "$work/$1.err" | tail -n 1)"
  [[ "$last" =~ result=Completed ]] || fail "the $1's room departure did not complete: $last"
}
# host_and_joined_windows HOST_PLAN GUEST_PLAN [HOST_SWITCHES [GUEST_SWITCHES]]: a window hosting a store of its own
# plays HOST_PLAN while a window joined to it, in a virtual display of its own ($xvfb, so neither takes the other's
# focus and with it the mouse its pilot looks with), plays GUEST_PLAN; screenshots go to $artifacts/host and
# $artifacts/guest, logs to $work/host.* and $work/guest.*. Returns once both ended with status 0 (or fails).
host_and_joined_windows() {
  local name status port
  mkdir -p "$artifacts/host" "$artifacts/guest"
  rm -f "$artifacts"/host/game-pilot-*.png "$artifacts"/guest/game-pilot-*.png
  # shellcheck disable=SC2086 # the switches are words
  "$game" --pwk-input-pilot="$1" --pwk-input-pilot-screenshots="$artifacts/host" ${3:-} \
    --pwk-save-dir="$work/save" > "$work/host.out" 2> "$work/host.err" &
  pids[host]=$!
  wait_for "$work/host.out" 'hosting the store on port' 60 || fail "the host did not open its store"
  port="$(sed -n 's/^pellowick-game: hosting the store on port \([0-9]*\)$/\1/p' "$work/host.out")"
  # shellcheck disable=SC2086
  "$xvfb" -a -s "-screen 0 1280x720x24" "$game" --pwk-join="$port" --pwk-profile-dir="$work/profiles" ${4:-} \
    --pwk-input-pilot="$2" --pwk-input-pilot-screenshots="$artifacts/guest" \
    > "$work/guest.out" 2> "$work/guest.err" &
  pids[guest]=$!
  for name in guest host; do
    wait "${pids[$name]}"
    status=$?
    unset "pids[$name]"
    [ "$status" -eq 0 ] || fail "$name ended with status $status"
  done
}
standin_friends() {  # account-json...
  export XDG_DATA_HOME="$work/data"
  unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
  mkdir -p "$XDG_DATA_HOME/pellowick/platform-standin"
  local accounts="$XDG_DATA_HOME/pellowick/platform-standin/accounts.json" account
  local scopes='"scopes": ["public_profile", "user_friends"]'
  {
    echo '{"accounts": ['
    echo '  {"id": "host", "token": "host-token", "name": "host", "friends": ["guest"], '"$scopes"'},'
    printf '%s' '  {"id": "guest", "token": "guest-token", "name": "guest", "friends": ["host"], '"$scopes"'}'
    for account in "$@"; do
      printf ',\n  %s' "$account"
    done
    printf '\n]}\n'
  } > "$accounts"
  chmod 600 "$accounts"
}
store_not_under_lobby() {  # name dir
  # At most a fifth of the room panel's pixels and a third of the frame's may keep their colour from the room's
  # lobby page (the store's walls and shelves replace the backdrop; only the HUD's corners may match).
  wait_for "$work/$1.out" '^pellowick-game: room pilot: (the store.s frame keeps|the store came before)' 60 ||
    fail "the $1 kept no frame of its store"
  local line panel_kept panel frame_kept frame
  line="$(grep -m 1 "^pellowick-game: room pilot: the store's frame keeps" "$work/$1.out")"
  [[ "$line" =~ keeps\ ([0-9]+)\ of\ ([0-9]+)\ pixels\ of\ the\ room\ panel\ and\ ([0-9]+)\ of\ ([0-9]+) ]] ||
    fail "the $1's store frame was not compared with its lobby page: $(grep 'room pilot: the store came' "$work/$1.out")"
  panel_kept="${BASH_REMATCH[1]}" panel="${BASH_REMATCH[2]}" frame_kept="${BASH_REMATCH[3]}" frame="${BASH_REMATCH[4]}"
  [ "$panel" -gt 10000 ] || fail "the $1's room panel covered only $panel pixels of its lobby page"
  [ $(( panel_kept * 5 )) -le "$panel" ] ||
    fail "the $1's store still shows the lobby's room panel ($panel_kept of $panel pixels kept; $2)"
  [ $(( frame_kept * 3 )) -le "$frame" ] ||
    fail "the $1's store still shows the lobby's page ($frame_kept of $frame pixels kept; $2)"
  [ -s "$2/room-lobby.png" ] && [ -s "$2/room-store.png" ] || fail "the $1's frames were not saved"
  kept="$panel_kept of $panel"
}
