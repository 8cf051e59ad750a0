# Shared by the window tests that start several processes: source it after setting `logs` (the names whose
# $work/NAME.out and .err `fail` shows, and how many lines of each: FAIL_OUT_LINES, FAIL_ERR_LINES). It makes
# `work` (removed at the end), `pids` (name -> process id; every one left is killed at the end), `fail`,
# `wait_for FILE REGEX SECONDS` and `count FILE REGEX`.
work="$(mktemp -d)"
declare -A pids=()
cleanup() {
  local name
  for name in "${!pids[@]}"; do
    kill -9 "${pids[$name]}" 2>/dev/null
    wait "${pids[$name]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  local name
  for name in "${logs[@]}"; do
    echo "---- $name"
    grep -v 'customer .* entered' "$work/$name.out" | tail -n "${FAIL_OUT_LINES:-12}"
    grep -v '^ALSA' "$work/$name.err" | tail -n "${FAIL_ERR_LINES:-4}"
  done
  exit 1
}
wait_for() {  # file extended-regex seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    grep -Eq -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
count() { grep -Ec -- "$2" "$1" 2>/dev/null; }  # file extended-regex
