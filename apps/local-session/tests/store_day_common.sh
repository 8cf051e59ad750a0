# shellcheck shell=bash
# Sourced by the headless store-day tests that run one local session of a host and guest-1 at a time: a work
# folder that goes when the script exits, save keys of the test's own, and the checks they share. Each session
# writes its console to a log in $work and its errors to $work/err.log, whose tail `fail` shows.

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Hosts seal their checkpoints with fresh keys of the test's own, never the installation's.
PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY

fail() { echo "FAIL: $1"; tail -n 20 "$work/err.log"; exit 1; }
# The value of `key=` in a status line.
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

# agree LOG KEY...: the host's and the guest's final lines in $work/LOG have the same value of every KEY, and
# neither resynchronised.
agree() {
  local log="$work/$1" host guest key line id
  shift
  host="$(grep "^\[Session\] final host " "$log")" || fail "no final line of the host"
  guest="$(grep "^\[Session\] final guest-1 " "$log")" || fail "no final line of the guest"
  for key in "$@"; do
    [ "$(field "$key" "$host")" = "$(field "$key" "$guest")" ] ||
      fail "host and guest disagree on $key: $(field "$key" "$host") / $(field "$key" "$guest")"
  done
  for id in host guest-1; do
    line="$(grep "^\[Session\] $id road: " "$log")" || fail "no road line of $id"
    [ "$(field resyncs "$line")" = "0" ] || fail "$id resynchronised"
  done
}
