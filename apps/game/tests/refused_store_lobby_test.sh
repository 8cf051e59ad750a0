#!/usr/bin/env bash
# A store an earlier build saved with a counter building and no checkout station for it (run under xvfb-run): the
# lobby pilot opens slot 1's store once (SIGTERM saves it), the save is given such a counter (unsealed, changed and
# sealed again with the save tool), and a second start chooses it again: the store is refused in the lobby with
# the reason and 返回主菜单 (captured to ARTIFACT), the window stays open until its frames are drawn and ends with
# status 0, and the store's file is unchanged byte for byte.
# Usage: refused_store_lobby_test.sh GAME SAVE_TOOL ARTIFACT
set -uo pipefail
game="$1"
tool="$2"
artifact="$3"
logs=(first game)
# shellcheck source=window_processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_processes.sh"
export XDG_DATA_HOME="$work/data"
unset PELLOWICK_STANDIN_PORT

"$game" --pwk-profile=refused-store-test --pwk-lobby-pilot=1 > "$work/first.out" 2> "$work/first.err" &
pids[first]=$!
wait_for "$work/first.out" '^pellowick-game: the store is on screen$' 90 || fail "the store did not open"
sleep 2
kill -TERM "${pids[first]}"
wait "${pids[first]}" || fail "the first start did not end cleanly"
unset 'pids[first]'
save="$(find "$work/data" -name 'shop-*.save' | head -n 1)"
[ -n "$save" ] || fail "the store left no save"

# The earlier build's kind of save: one more building, a counter, that no checkout station belongs to.
"$tool" unseal "$save" "$work/plain.json" > /dev/null || fail "the save does not unseal"
python3 - "$work/plain.json" "$work/earlier.json" <<'PY' || fail "the save could not be changed"
import hashlib, json, sys
envelope = json.load(open(sys.argv[1]))
document = json.loads(envelope["payloadJson"])
for section in document["sections"]:
    if section["typeId"] == 110:
        construction = json.loads(section["payload"])
        construction["Instances"].append({"InstanceId": "counter.earlier", "DefinitionId": "buildable.checkout.basic",
                                          "Pose": {"AreaId": "store.main", "CellX": -8, "CellZ": 0,
                                                   "QuarterTurns": 0}, "PaidCents": 150000})
        section["payload"] = json.dumps(construction, separators=(",", ":"), ensure_ascii=False)
envelope["payloadJson"] = json.dumps(document, separators=(",", ":"), ensure_ascii=False)
digest = hashlib.sha256(envelope["payloadJson"].encode()).hexdigest()
envelope["payloadSha256"] = digest.upper() if envelope["payloadSha256"].isupper() else digest
json.dump(envelope, open(sys.argv[2], "w"), separators=(",", ":"), ensure_ascii=False)
PY
rm -f "$save"
"$tool" seal "$work/earlier.json" "$save" > /dev/null || fail "the changed save does not seal"
before="$(sha256sum < "$save")"

rm -f "$artifact"
"$game" --pwk-profile=refused-store-test --pwk-lobby-pilot=1 --pwk-frames=900 "--pwk-screenshot=$artifact" \
  > "$work/game.out" 2> "$work/game.err" &
pids[game]=$!
wait_for "$work/game.out" '^pellowick-game: lobby: the chosen store was refused$' 90 || fail "the store was not refused"
grep -q 'Saved checkout does not match construction.' "$work/game.err" || fail "the refusal does not say why"
grep -q '^pellowick-game: \[StoreSlots\] opening the chosen store failed: ' "$work/game.err" ||
  fail "the controller did not log the refused store"
! grep -q '^pellowick-game: the store is on screen$' "$work/game.out" || fail "the refused store was opened"
sleep 2
kill -0 "${pids[game]}" 2>/dev/null || fail "the window closed with the refused store"
ends_within game 120 || fail "the window did not end cleanly after its frames"
[ -s "$artifact" ] || fail "no picture of the refusal"
[ "$(sha256sum < "$save")" = "$before" ] || fail "the refused store's file was changed"
echo "PASS: the store was refused in the lobby with its file kept ($artifact)"
