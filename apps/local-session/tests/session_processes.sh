# shellcheck shell=bash
# Sourced by the session tests: starting, waiting for and stopping the app's processes.
# Set APP (the app's path) and SAFETY_SECONDS (every process ends on its own after this long) before
# sourcing; FAIL_OUT_LINES / FAIL_ERR_LINES (default 30 / 10) and FAIL_SKIP (an extended regex of lines to
# leave out) shape what `fail` shows of each log. Processes write NAME.out and NAME.err in $work, which
# goes, with every process still running, when the script exits. The save keys are the test's own.

work="$(mktemp -d)"
declare -A pids=()
# Hosts seal their checkpoints with fresh keys of the test's own, never the installation's.
PELLOWICK_SAVE_ENCRYPTION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
PELLOWICK_SAVE_AUTHENTICATION_KEY="$(head -c 32 /dev/urandom | base64 -w0)"
export PELLOWICK_SAVE_ENCRYPTION_KEY PELLOWICK_SAVE_AUTHENTICATION_KEY

cleanup() {
    local name
    for name in "${!pids[@]}"; do
        kill -KILL "${pids[$name]}" 2> /dev/null
    done
    for name in "${!pids[@]}"; do
        wait "${pids[$name]}" 2> /dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

now() { echo "$EPOCHREALTIME"; }
elapsed_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# fail MESSAGE: prints it and the tail of every process's logs, then exits 1.
fail() {
    echo "FAIL: $*"
    local log
    for log in "$work"/*.out; do
        [ -e "$log" ] || continue
        echo "---- $(basename "$log") (last ${FAIL_OUT_LINES:-30} lines)"
        grep -Ev -- "${FAIL_SKIP:-^$}" "$log" | tail -n "${FAIL_OUT_LINES:-30}"
        tail -n "${FAIL_ERR_LINES:-10}" "${log%.out}.err" 2> /dev/null
    done
    exit 1
}

# start NAME ARGS...: runs the app in the background, stdout to NAME.out, stderr to NAME.err.
start() {
    local name="$1"
    shift
    "$APP" "$@" --pwk-seconds="$SAFETY_SECONDS" > "$work/$name.out" 2> "$work/$name.err" &
    pids[$name]=$!
}

# wait_for FILE PATTERN SECONDS: waits until FILE has a line matching the extended regex PATTERN.
wait_for() {
    local file="$1" pattern="$2" deadline
    deadline=$(awk -v t="$(now)" -v s="$3" 'BEGIN { printf "%.3f", t + s }')
    until grep -Eq -- "$pattern" "$file" 2> /dev/null; do
        if awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }'; then
            return 1
        fi
        sleep 0.05
    done
}

# last_revision FILE: the revision of the last "applied revision" line (0 when none).
last_revision() {
    grep -Eo 'applied revision [0-9]+' "$1" 2> /dev/null | tail -n 1 | grep -Eo '[0-9]+$' || echo 0
}

# finish NAME: waits for the process to end on its own; its exit code.
finish() {
    local name="$1" code
    wait "${pids[$name]}"
    code=$?
    unset "pids[$name]"
    return "$code"
}

# stop NAME: SIGTERM, then the exit code.
stop() {
    kill -TERM "${pids[$1]}" 2> /dev/null
    finish "$1"
}

# kill_now NAME: SIGKILL, and waits until it is gone.
kill_now() {
    kill -KILL "${pids[$1]}"
    wait "${pids[$1]}" 2> /dev/null
    unset "pids[$1]"
}

# wait_settled MIN SECONDS NAME...: waits until the host's revision is at least MIN, every named process is
# on it and it has stood still for 2.5 s; sets `revision`. 1 when SECONDS pass first.
wait_settled() {
    local min="$1" deadline=$(($(date +%s) + $2)) seen="" stable_since name agreed
    shift 2
    stable_since="$(now)"
    while :; do
        [ "$(date +%s)" -le "$deadline" ] || return 1
        revision="$(last_revision "$work/host.out")"
        if [ "$revision" != "$seen" ]; then
            seen="$revision"
            stable_since="$(now)"
        fi
        agreed=yes
        for name in "$@"; do
            [ "$(last_revision "$work/$name.out")" = "$revision" ] || agreed=no
        done
        if [ "$revision" -ge "$min" ] && [ "$agreed" = yes ] &&
            awk -v a="$stable_since" -v b="$(now)" 'BEGIN { exit !(b - a > 2.5) }'; then
            return 0
        fi
        sleep 0.1
    done
}

# stop_and_agree NAME...: stops each process in turn (SIGTERM, exit code 0 expected), prints their final lines and
# fails unless every one printed one and all agree on the state after the name; sets `finals`.
stop_and_agree() {
    local name logs=()
    for name in "$@"; do
        stop "$name" || fail "$name exited with code $?"
        logs+=("$work/$name.out")
    done
    finals="$(cat "${logs[@]}" | grep -E '^\[Session\] final ')"
    echo "$finals"
    [ "$(echo "$finals" | wc -l)" -eq "$#" ] || fail "not every process printed its final line"
    [ "$(echo "$finals" | sed -E 's/^\[Session\] final [^ ]+ //' | sort -u | wc -l)" -eq 1 ] ||
        fail "the processes disagree on the state"
}
