#!/usr/bin/env bash
# `pellowick-game --help` (and -h) prints the switches and ends with status 0, without a display and without
# starting anything; every switch the game's parser and the start-up modes read is listed.
# Usage: help_test.sh GAME SOURCE...
set -uo pipefail
game="$1"
shift
fail() { echo "FAIL: $1"; exit 1; }
for flag in --help -h; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" "$flag" 2>&1)"
  status=$?
  [ "$status" -eq 0 ] || fail "$flag ended with $status: $out"
  grep -q '^Usage: pellowick-game' <<< "$out" || fail "$flag printed no usage: $out"
  ! grep -qi 'display\|stand-in listens\|frames drawn' <<< "$out" || fail "$flag started the game: $out"
done
# The switches named in the sources, each in the usage.
switches="$(grep -ohE -- '"--pwk-[a-z-]+=?' "$@" | tr -d '"' | sort -u)"
[ -n "$switches" ] || fail "no switches found in $*"
missing=""
for switch in $switches; do
  grep -qF -- "$switch" <<< "$out" || missing="$missing $switch"
done
[ -z "$missing" ] || fail "the usage leaves out:$missing"
echo "PASS: --help lists $(wc -w <<< "$switches") switches and ends with 0"
