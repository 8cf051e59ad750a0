#!/usr/bin/env bash
# The multiplayer road with a guest whose content differs from its host's (one product named otherwise in its
# tables; run under xvfb-run): the room pilots sign in, the host creates its room and hands the code on, the guest
# joins it and is refused before any store is shown. The guest's lobby then shows the entry failure, the reason
# with 返回主菜单 alone (not the lost-room road), and its window still ends cleanly on SIGTERM.
# Usage: refused_join_lobby_test.sh GAME DATA_DIR
set -uo pipefail
game="$1"
data="$2"
logs=(host guest)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT PELLOWICK_STANDIN_ACCOUNT PELLOWICK_STANDIN_TOKEN
export PELLOWICK_ROOM_PILOT_CODE="$work/room-code" PELLOWICK_ROOM_PILOT_PLAY=60
cp -r "$data" "$work/other-data"
sed -i '0,/"DisplayName": "可乐"/s//"DisplayName": "可乐 (other)"/' "$work/other-data/tables/products.json"
cmp -s "$data/tables/products.json" "$work/other-data/tables/products.json" && fail "the other content is the same"

PELLOWICK_ROOM_PILOT=host "$game" --pwk-profile=host > "$work/host.out" 2> "$work/host.err" &
pids[host]=$!
wait_for "$work/host.out" 'the platform stand-in listens on 127\.0\.0\.1:[0-9]+' 120 || fail "the host started no stand-in"
PELLOWICK_ROOM_PILOT=guest "$game" --pwk-profile=guest "--pwk-data-dir=$work/other-data" \
  > "$work/guest.out" 2> "$work/guest.err" &
pids[guest]=$!
wait_for "$work/guest.out" '^pellowick-game: room pilot: pasted the room code .* and pressed join$' 120 ||
  fail "the guest did not join the room"
wait_for "$work/guest.out" '^pellowick-game: lobby: asks: ' 60 || fail "the guest was asked nothing"
asked="$(grep '^pellowick-game: lobby: asks: ' "$work/guest.out" | head -n 1)"
# The same build with other content: the reason names the content settings, not the version.
[ "$asked" = "pellowick-game: lobby: asks: 你和房主的游戏内容设置不一致（如营业日时长），无法加入房间。请使用相同的设置后重试。 [返回主菜单]" ] ||
  fail "not the entry failure with 返回主菜单 alone: $asked"
! grep -q 'lost the room' "$work/guest.err" || fail "the refused join took the lost-room road"
! grep -q '^pellowick-game: room pilot: the store is on screen$' "$work/guest.out" || fail "the refused guest reached the store"
kill -TERM "${pids[guest]}"
ends_within guest 60
echo "PASS: the refused join showed why with 返回主菜单, and its window ended cleanly"
