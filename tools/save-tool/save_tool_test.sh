#!/usr/bin/env bash
# Seals an unsealed save with fresh keys, verifies and unseals it, and checks
# that a damaged copy is refused.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"

document='{"documentVersion":1,"kind":1,"saveId":"slot-1","ownerPlayerId":"player-1","revision":3,"savedAtUnixMilliseconds":5,"sections":[{"typeId":100,"schemaVersion":1,"payload":"{}"}]}'
hash="$(printf '%s' "$document" | sha256sum | cut -d' ' -f1)"
escaped="$(printf '%s' "$document" | sed 's/"/\\"/g')"
printf '{"envelopeVersion":1,"payloadSha256":"%s","payloadJson":"%s"}' "$hash" "$escaped" > "$work/plain.save"

"$tool" seal "$work/plain.save" "$work/sealed.save"
[ "$(head -c 8 "$work/sealed.save")" = "SAVEPROT" ]
[ "$(stat -c %a "$work/sealed.save")" = "600" ]
"$tool" verify "$work/sealed.save" | grep -qx "revision: 3"
"$tool" unseal "$work/sealed.save" "$work/back.save"
cmp "$work/plain.save" "$work/back.save"
if "$tool" seal "$work/plain.save" "$work/sealed.save" 2>/dev/null; then
  echo "an existing output was overwritten" >&2; exit 1
fi

cp "$work/sealed.save" "$work/damaged.save"
# Flip every bit of byte 30, so the copy differs whatever the byte was.
byte="$(od -An -tu1 -j30 -N1 "$work/damaged.save" | tr -d ' ')"
printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of="$work/damaged.save" bs=1 seek=30 conv=notrunc status=none
cmp -s "$work/sealed.save" "$work/damaged.save" && { echo "the copy was not damaged" >&2; exit 1; }
status=0
"$tool" verify "$work/damaged.save" > "$work/damaged.txt" || status=$?
[ "$status" -eq 1 ]
grep -q "result: ChecksumMismatch: Save protection validation failed." "$work/damaged.txt"

unset PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY
status=0
HOME="$work/nohome" XDG_CONFIG_HOME= "$tool" verify "$work/sealed.save" > /dev/null 2>&1 || status=$?
[ "$status" -eq 3 ]
echo "save tool: ok"
