#!/usr/bin/env bash
# Soak bench (not a test): a store host and three bot guests over 127.0.0.1 play DAYS 60 s days in a row. After
# each day's settlement the host's resident memory is read from /proc/PID/status; the bench prints day -> RSS
# (and its two parts: anonymous memory, the heap's among it, and pages of files, chiefly the program's own code,
# resident once that code has run), the growth after day 1 (per day and per minute, least squares; also of the
# anonymous part) and whether every day settled on all four processes with the same figures.
#
#   store_soak.sh PATH-TO-pellowick-local-session [DAYS]    (DAYS default 20; about 80 s a day)
#
# PWK_SOAK_KEEP=1 keeps the processes' logs.
set -uo pipefail

readonly APP="${1:?usage: store_soak.sh PATH-TO-pellowick-local-session [DAYS]}"
readonly DAYS="${2:-20}"
readonly SAFETY_SECONDS=$((DAYS * 150 + 120))
work="$(mktemp -d)"
declare -A pids=()
PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY
cleanup() {
    for name in "${!pids[@]}"; do kill -KILL "${pids[$name]}" 2> /dev/null; done
    wait 2> /dev/null
    if [ -n "${PWK_SOAK_KEEP:-}" ]; then echo "logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 2' INT TERM

start() {
    local name="$1"
    shift
    "$APP" "$@" --pwk-seconds="$SAFETY_SECONDS" > "$work/$name.out" 2> "$work/$name.err" &
    pids[$name]=$!
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2> /dev/null; }
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status" 2> /dev/null; }
summaries() { grep -c "^\[Session\] $1 day [0-9]* summary:" "$work/$1.out"; }

store=(--pwk-store --pwk-guest-count=3 --pwk-day-seconds=60 --pwk-days="$DAYS")
start host --pwk-local-host --pwk-port=0 "${store[@]}" --pwk-save-dir="$work/saves"
for _ in $(seq 200); do
    grep -q '^\[Session\] host listening on port' "$work/host.out" && break
    sleep 0.1
done
port="$(grep -Eo 'listening on port [0-9]+' "$work/host.out" | grep -Eo '[0-9]+$')" || { echo "no port"; exit 1; }
start guest-1 --pwk-local-guest --pwk-player-id=guest-1 --pwk-port="$port" "${store[@]}"
for id in guest-2 guest-3; do
    start "$id" --pwk-local-guest --pwk-player-id="$id" --pwk-port="$port" "${store[@]}" --pwk-bot=voter
done
host_pid="${pids[host]}"
began="$EPOCHREALTIME"
echo "host pid $host_pid, $DAYS days; RSS at start $(rss_kb "$host_pid") KB"
printf '%4s %10s %8s %10s %10s\n' day rss_kb minutes anon_kb file_kb
samples="$work/samples"
: > "$samples"
seen=0
while kill -0 "$host_pid" 2> /dev/null; do
    count="$(summaries host)"
    if [ "$count" -gt "$seen" ]; then
        seen="$count"
        rss="$(rss_kb "$host_pid")"
        anon="$(status_kb "$host_pid" RssAnon)"
        file="$(status_kb "$host_pid" RssFile)"
        minutes="$(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", (b - a) / 60 }')"
        printf '%4d %10d %8s %10d %10d\n' "$seen" "$rss" "$minutes" "${anon:-0}" "${file:-0}" | tee -a "$samples"
    fi
    sleep 0.2
done
wait "$host_pid"
host_status=$?
unset "pids[host]"
for id in guest-1 guest-2 guest-3; do
    wait "${pids[$id]}"
    unset "pids[$id]"
done

# Growth after day 1: least squares over the samples from day 1 on.
awk '{ n++; x = $3; y = $2; sx += x; sy += y; sxx += x * x; sxy += x * y; d[n] = $1; r[n] = y; m[n] = x
       a[n] = $4; sa += $4; sxa += x * $4 }
     END {
         if (n < 3) { print "too few days for a slope"; exit }
         per_minute = (n * sxy - sx * sy) / (n * sxx - sx * sx)
         printf "after day 1: %d -> %d KB over %d days; %.1f KB a minute, %.0f KB a day (least squares)\n",
                r[1], r[n], n - 1, per_minute, per_minute * (m[n] - m[1]) / (n - 1)
         half = int((n + 1) / 2)
         if (n >= 5) printf "first half %.1f KB a minute, second half %.1f KB a minute\n",
                (r[half] - r[1]) / (m[half] - m[1]), (r[n] - r[half]) / (m[n] - m[half])
         if (n >= 5) printf "anonymous: %d -> %d KB; %.1f KB a minute (least squares), second half %.1f KB a minute\n",
                a[1], a[n], (n * sxa - sx * sa) / (n * sxx - sx * sx), (a[n] - a[half]) / (m[n] - m[half])
     }' "$samples"

# Every day settled on every process with the same figures.
agreed=yes
for day in $(seq 1 "$DAYS"); do
    texts="$(for id in host guest-1 guest-2 guest-3; do
        sed -n "s/^\[Session\] $id \(day $day summary: .*\)/\1/p" "$work/$id.out" | tail -n 1
    done)"
    lines="$(grep -c . <<< "$texts")"
    distinct="$(sort -u <<< "$texts" | grep -c .)"
    if [ "$lines" -ne 4 ] || [ "$distinct" -ne 1 ]; then
        agreed=no
        echo "day $day: $lines of 4 settled, $distinct different settlements"
    fi
done
finals="$(for id in host guest-1 guest-2 guest-3; do
    grep "^\[Session\] final $id " "$work/$id.out" | sed 's/.* ready=\([^ ]*\) \(day=[^ ]* phase=[^ ]*\).* money=\([^ ]*\) prices=\([^ ]*\) lanes=\([^ ]*\).*/\1 \2 \3 \4 \5/'
done)"
[ "$(sort -u <<< "$finals" | grep -c .)" = 1 ] && [ "$(grep -c '^yes ' <<< "$finals")" = 4 ] || agreed=no
echo "host exit $host_status; every day settled with all agreeing: $agreed"
[ "$agreed" = yes ] && [ "$host_status" -eq 0 ]
