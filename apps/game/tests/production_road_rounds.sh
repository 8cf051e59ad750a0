#!/usr/bin/env bash
# By hand, not a ctest: the multiplayer road of production_road_test.sh (two windows over one platform stand-in
# sign in, create and join a room, play a short while and leave it, both departures completing) ROUNDS times in a
# row, each in a virtual display of its own (about 15 s a round). A window that ends with any other status than 0,
# a crash in a room's shutdown among them, fails the round; the run stops at the first failed round and shows its
# output.
#
#   production_road_rounds.sh PATH-TO-pellowick-game [ROUNDS]    (ROUNDS default 200)
set -uo pipefail
readonly GAME="${1:?usage: production_road_rounds.sh PATH-TO-pellowick-game [ROUNDS]}"
readonly ROUNDS="${2:-200}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# As the window tests run: software GL, no sound, and save keys of this run only (never the installation's).
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY
xvfb="$here/../../../scripts/xvfb-run-own.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
began=$SECONDS
for round in $(seq "$ROUNDS"); do
  start=$SECONDS
  if ! bash "$xvfb" -a -s "-screen 0 1280x720x24" bash "$here/production_road_test.sh" "$GAME" > "$log" 2>&1; then
    echo "round $round of $ROUNDS failed after $((SECONDS - start)) s:"
    cat "$log"
    exit 1
  fi
  echo "round $round of $ROUNDS: both reached the store and left it ($((SECONDS - start)) s)"
done
echo "PASS: $ROUNDS rounds of the leave road in $((SECONDS - began)) s"
