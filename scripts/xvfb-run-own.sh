#!/usr/bin/env bash
# Runs a command in a virtual display of its own, like `xvfb-run -a -s ARGS COMMAND...`, except that the X server
# picks a free display number itself (-displayfd), so any number of these start side by side without racing for
# one. The server listens on no TCP port and ends with the command; the command's exit status is returned.
#
#   xvfb-run-own.sh [-a] [-s "SERVER ARGS"] COMMAND [ARG...]
set -uo pipefail

server_args="-screen 0 1280x720x24"
while [ $# -gt 0 ]; do
    case "$1" in
        -a) shift ;;
        -s) server_args="${2:?-s needs the server arguments}"; shift 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: xvfb-run-own.sh [-a] [-s \"SERVER ARGS\"] COMMAND [ARG...]" >&2; exit 2; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2> /dev/null
        wait "$xvfb" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# shellcheck disable=SC2086 # the server's arguments are words of their own
Xvfb -displayfd 3 -nolisten tcp $server_args 3> "$work/display" 2> "$work/server.log" &
xvfb=$!
# The server writes its display number and a newline once it accepts connections.
for _ in $(seq 1 400); do
    if [ "$(wc -l < "$work/display")" -gt 0 ]; then
        break
    fi
    if ! kill -0 "$xvfb" 2> /dev/null; then
        echo "xvfb-run-own.sh: the X server did not start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    sleep 0.05
done
display="$(head -n 1 "$work/display")"
[[ "$display" =~ ^[0-9]+$ ]] || { echo "xvfb-run-own.sh: the X server gave no display in 20 s" >&2; exit 1; }

DISPLAY=":$display" "$@"
status=$?
exit "$status"
