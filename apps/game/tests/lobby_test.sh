#!/usr/bin/env bash
# A plain game start opens the lobby (run under xvfb-run), each run over a fresh data folder of its own, so the
# game starts its own platform stand-in on 127.0.0.1.
#   landing ARTIFACT: the landing page drawn by the lobby's controller, captured to ARTIFACT after 240 frames.
#   single-player: the lobby's buttons pressed as a player would (sign in, single player, store slot 1): the store
#     opens saving to its slot's file in the account's folder, and the game listens on no TCP port while it is
#     shown (the offline local session needs none); SIGTERM ends it cleanly. A second start chooses the same store
#     again (its card now holds it) and opens it from the same file.
#   round-trip: the pilot leaves the store after 3 s: the departure completes and the same process is back in
#     the lobby, where the pilot enters the store again; it resumes from the checkpoint the departure wrote.
#   leave-control: the store left through its own control, by synthetic clicks and keys: 设置 opens the settings
#     panel, 返回大厅 asks "返回大厅？", Escape takes the question back (the panel stays), 返回大厅 again and the
#     confirm button: the departure completes and the lobby shows again.
#   panels: the panels pilot beside the lobby pilot: signed in, 排行榜 opens the leaderboards, their 关闭 closes
#     them, 排行榜 again and Escape closes them; in the store the HUD's 优惠券 opens the coupon panel, its 关闭 and
#     then Escape close it (each seen closed by the pilot); then 返回大厅 brings the lobby back with its backdrop.
#   store-leave-control: the same presses in a store started by itself (--pwk-store): the departure completes and
#     the game quits.
#   save-fails: the same store with its save folder replaced by a file before the pilot's 返回大厅: the local save
#     fails, the player is asked "重试" or "留在房间" and stays (the store runs on); SIGTERM leaves again, the save
#     fails again and is retried until the folder is back: the departure completes and the game ends cleanly.
# Usage: lobby_test.sh GAME MODE [ARTIFACT]
set -uo pipefail
game="$1"
mode="$2"
artifact="${3:-}"
logs=(game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT

if [ "$mode" = landing ]; then
  rm -f "$artifact"
  "$game" --pwk-profile=lobby-test --pwk-frames=240 "--pwk-screenshot=$artifact" > "$work/game.out" 2> "$work/game.err"
  status=$?
  [ "$status" -eq 0 ] || fail "the game exited with $status"
  grep -q 'start-up mode Production\|lobby: the lobby view is shown' "$work/game.out" || fail "no lobby"
  grep -q '^pellowick-game: lobby: the lobby view is shown$' "$work/game.out" || fail "the lobby view was not shown"
  grep -q 'the platform stand-in listens on 127.0.0.1:' "$work/game.out" || fail "no platform stand-in was started"
  [ -s "$artifact" ] || fail "no picture of the landing page"
  # The platform's start-up update check runs on the main thread's dispatcher: no failure of its own.
  ! grep -q '^\[StartupUpdate\]' "$work/game.err" || fail "the start-up update check failed: $(grep '^\[StartupUpdate\]' "$work/game.err")"
  echo "PASS: the landing page drawn ($artifact)"
  exit 0
fi

if [ "$mode" = round-trip ]; then
  "$game" --pwk-profile=lobby-test --pwk-lobby-pilot=1 --pwk-lobby-pilot-leave=3 > "$work/game.out" 2> "$work/game.err" &
  pids[game]=$!
  wait_for "$work/game.out" '^pellowick-game: the store is on screen$' 90 || fail "the chosen store did not open"
  wait_for "$work/game.out" '^pellowick-game: lobby: back in the lobby$' 60 || fail "the store did not return to the lobby"
  grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ result=Completed ' "$work/game.out" ||
    fail "the departure did not complete: $(grep '^\[LobbyDeparture\] .*result=' "$work/game.out")"
  saved="$(sed -n 's/^pellowick-game: the store was saved for leaving at revision=\([0-9]*\).*/\1/p' "$work/game.out")"
  [ -n "$saved" ] || fail "the departure wrote no checkpoint"
  wait_for "$work/game.out" "^pellowick-game: the store resumes from revision $saved\$" 90 ||
    fail "the store entered again did not resume revision $saved"
  for _ in $(seq 1 300); do
    [ "$(count "$work/game.out" '^pellowick-game: the store is on screen$')" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(count "$work/game.out" '^pellowick-game: the store is on screen$')" -eq 2 ] ||
    fail "the store was not hosted a second time"
  kill -TERM "${pids[game]}"
  wait "${pids[game]}"
  status=$?
  unset 'pids[game]'
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  echo "PASS: the store was left for the lobby and entered again from revision $saved"
  exit 0
fi

if [ "$mode" = leave-control ]; then
  "$game" --pwk-profile=lobby-test --pwk-lobby-pilot=1 --pwk-lobby-pilot-leave=3 > "$work/game.out" 2> "$work/game.err" &
  pids[game]=$!
  wait_for "$work/game.out" '^pellowick-game: the store is on screen$' 90 || fail "the chosen store did not open"
  wait_for "$work/game.out" '^pellowick-game: (lobby: back in the lobby|leave pilot: .*giving up|leave pilot: Escape closed.*)$' 90 ||
    fail "the store did not return to the lobby"
  for line in 'the settings panel is open; pressing 返回大厅' 'asked 返回大厅？; pressing Escape' \
              'Escape took the question back; the panel stays open' 'asked 返回大厅？ again; pressing 返回大厅 to confirm' \
              'confirmed 返回大厅: the store leaves'; do
    grep -qF "pellowick-game: leave pilot: $line" "$work/game.out" || fail "the pilot did not see: $line"
  done
  grep -q '^pellowick-game: lobby: back in the lobby$' "$work/game.out" || fail "the lobby did not show again"
  grep -q '^pellowick-game: lobby: the backdrop shows$' "$work/game.out" || fail "the lobby came back without its backdrop"
  # The question taken back left the store running: one departure, begun by the confirm press alone.
  [ "$(count "$work/game.out" '^pellowick-game: leaving the store for the lobby$')" -eq 1 ] || fail "not one departure"
  grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ result=Completed ' "$work/game.out" ||
    fail "the departure did not complete: $(grep '^\[LobbyDeparture\] .*result=' "$work/game.out")"
  grep -q '^pellowick-game: the store was saved for leaving at revision=' "$work/game.out" || fail "the departure wrote no checkpoint"
  kill -TERM "${pids[game]}"
  wait "${pids[game]}"
  status=$?
  unset 'pids[game]'
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  echo "PASS: the store's 返回大厅 (asked, taken back by Escape, asked and confirmed) led back to the lobby"
  exit 0
fi

if [ "$mode" = panels ]; then
  "$game" --pwk-profile=lobby-test --pwk-lobby-pilot=1 --pwk-lobby-pilot-leave=2 --pwk-panels-pilot \
    > "$work/game.out" 2> "$work/game.err" &
  pids[game]=$!
  wait_for "$work/game.out" '^pellowick-game: (lobby: back in the lobby|panels pilot: .*giving up)$' 240 ||
    fail "the store did not return to the lobby"
  for line in 'the leaderboards are open; pressing 关闭' '关闭 closed the leaderboards; pressing 排行榜 again' \
              'the leaderboards are open again; pressing Escape' 'Escape closed the leaderboards' \
              'the coupon panel is open; pressing 关闭' '关闭 closed the coupon panel; pressing 优惠券 again' \
              'the coupon panel is open again; pressing Escape' 'Escape closed the coupon panel'; do
    grep -qF "pellowick-game: panels pilot: $line" "$work/game.out" || fail "the panels pilot did not see: $line"
  done
  grep -q '^pellowick-game: Escape closed the leaderboards$' "$work/game.out" || fail "the lobby's Escape did not close them"
  grep -q '^pellowick-game: Escape closed the coupon panel$' "$work/game.out" || fail "the store's Escape did not close it"
  grep -q '^pellowick-game: lobby: back in the lobby$' "$work/game.out" || fail "the lobby did not show again"
  grep -q '^pellowick-game: lobby: the backdrop shows$' "$work/game.out" || fail "the lobby came back without its backdrop"
  kill -TERM "${pids[game]}"
  wait "${pids[game]}"
  status=$?
  unset 'pids[game]'
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  echo "PASS: the leaderboards and the coupon panel closed by 关闭 and by Escape; the lobby came back with its backdrop"
  exit 0
fi

if [ "$mode" = store-leave-control ]; then
  timeout 120 "$game" --pwk-store --pwk-profile=lobby-test --pwk-lobby-pilot-leave=3 > "$work/game.out" 2> "$work/game.err"
  status=$?
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  grep -qF 'pellowick-game: leave pilot: confirmed 返回大厅: the store leaves' "$work/game.out" ||
    fail "the pilot did not confirm 返回大厅"
  grep -Eq '^\[LobbyDeparture\] generation=[0-9]+ result=Completed ' "$work/game.out" ||
    fail "the departure did not complete: $(grep '^\[LobbyDeparture\] .*result=' "$work/game.out")"
  ! grep -q '^pellowick-game: leaving the store for the lobby$' "$work/game.out" || fail "a store started by itself went to a lobby"
  echo "PASS: the store's 返回大厅 closed the game through its departure"
  exit 0
fi

if [ "$mode" = save-fails ]; then
  departure='^\[LobbyDeparture\] generation=[0-9]+'
  "$game" --pwk-store --pwk-profile=lobby-test "--pwk-save-dir=$work/save" --pwk-lobby-pilot-leave=6 \
    > "$work/game.out" 2> "$work/game.err" &
  pids[game]=$!
  wait_for "$work/game.out" '^pellowick-game: hosting the store on port [0-9]+$' 90 || fail "the store did not open"
  mv "$work/save" "$work/save.kept" && : > "$work/save" || fail "the save folder could not be replaced"
  wait_for "$work/game.out" "$departure result=" 60 || fail "the departure did not end"
  grep -Eq "$departure stage=checkpoint failure=" "$work/game.out" || fail "the local save did not fail"
  grep -qF 'pellowick-game: the departure asks: 本机保存失败，尚未退出房间。 [重试 / 留在房间]' "$work/game.out" ||
    fail "the player was not asked"
  grep -qF 'pellowick-game: leave pilot: the departure asks; pressing 留在房间' "$work/game.out" || fail "no answer"
  grep -Eq "$departure result=Retained " "$work/game.out" || fail "the player did not stay: $(grep -E "$departure result=" "$work/game.out")"
  sleep 2
  kill -0 "${pids[game]}" 2>/dev/null || fail "the game ended although the player stayed"
  ! grep -q 'the store was saved for leaving' "$work/game.out" || fail "a save was reported"
  # Leaving again: the save fails until the folder is back, each failure retried.
  kill -TERM "${pids[game]}"
  wait_for "$work/game.out" 'leave pilot: the departure asks; pressing 重试' 30 || fail "the second departure was not retried"
  rm -f "$work/save" && mv "$work/save.kept" "$work/save"
  for _ in $(seq 1 600); do kill -0 "${pids[game]}" 2>/dev/null || break; sleep 0.1; done
  wait "${pids[game]}"
  status=$?
  unset 'pids[game]'
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
  [ "$(count "$work/game.out" "$departure result=Completed ")" -eq 1 ] || fail "the second departure did not complete"
  grep -q '^pellowick-game: the store was saved for leaving at revision=' "$work/game.out" || fail "no save after the retry"
  echo "PASS: a failed save asked; the player stayed, then left with the save retried until it was written"
  exit 0
fi

# One start of the single-player road: pressed through to the store, which opens; SIGTERM then ends it.
# Writes the store's save folder to $work/$1.folder.
play() {
  "$game" --pwk-profile=lobby-test --pwk-lobby-pilot=1 > "$work/game.out" 2> "$work/game.err" &
  pids[game]=$!
  wait_for "$work/game.out" '^pellowick-game: lobby: store 1 chosen: ' 90 || fail "no store was chosen in the lobby"
  wait_for "$work/game.out" '^pellowick-game: the store is on screen$' 90 || fail "the chosen store did not open"
  # Single player runs over the offline local session: the game listens on no TCP port while its store is shown
  # (the platform stand-in is a process of its own).
  local listening
  listening="$(ss -ltnpH | grep -F "pid=${pids[game]},")"
  [ -z "$listening" ] || fail "the single-player game listens on TCP: $listening"
  kill -TERM "${pids[game]}"
  wait "${pids[game]}"
  local status=$?
  unset 'pids[game]'
  [ "$status" -eq 0 ] || fail "the store ended with status $status"
  sed -n 's/^pellowick-game: the store saves to //p' "$work/game.out" > "$work/$1.folder"
}

play first
grep -q 'pilot: pressed store 1' "$work/game.out" || fail "the store card was not pressed"
first="$(cat "$work/first.folder")"
play second
second="$(cat "$work/second.folder")"
grep -q 'pilot: pressed continue' "$work/game.out" || fail "the second start did not continue with the kept store"
[ -n "$first" ] && [ "$first" = "$second" ] || fail "the store's folder changed: '$first' then '$second'"
# The store's checkpoint is its slot's file in the account's folder, the one the store page lists and uploads.
compgen -G "$first/shop-*.save" > /dev/null || fail "the store's checkpoint is not its slot's file in $first"
! compgen -G "$first/shop-*/store-1.save" > /dev/null || fail "the store saved in a folder of its own"
case "$first" in
  "$XDG_DATA_HOME"/*) ;;
  *) fail "the store saves outside the player's data folder: $first" ;;
esac
echo "PASS: the lobby led into store 1 twice, saving to $first"
