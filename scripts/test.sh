#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test,
# then builds and runs the whole suite again under AddressSanitizer and UBSan,
# and finally builds the libFuzzer targets with clang and runs each briefly.
# Each preset's build tree is removed once its tests pass (PWK_KEEP_BUILD_TREES=1 keeps them for a developer's
# next build). The headless multi-process store days (label local_session) play in real time and take little of
# the processors, so they run beside everything else once their programs are built; the sanitizer, fuzz and
# thread-sanitizer builds start, niced, while the rest of the ci suite runs.
# The test presets run a failed test once more before counting it failed: the multi-process store days run
# in real time, and a machine loaded by the other tests can cut one short of its deadlines. Every test that
# passed only on its second run is listed after its suite (scripts/ctest-second-runs.sh), so none passes unseen.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(bash scripts/build-jobs.sh)"
# Tests at once: one per processor, no fewer than the presets' 8. The suites' long tests (real-time store days
# and windows) wait on their clocks (a window counts two processors), so the memory rule of the build jobs does
# not bind them.
test_jobs="$(nproc)"
if [ "$test_jobs" -lt 8 ]; then
  test_jobs=8
fi
# Room in ccache for both presets' objects, so a second run rebuilds only what changed.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
drop_tree() {
  if [ "${PWK_KEEP_BUILD_TREES:-0}" != 1 ]; then
    rm -rf "build/$1"
  fi
}

# One preset's suite (or its part NAME, chosen by ctest's further switches); its console output is kept in
# build/ctest-NAME.log and the tests that passed only on their second run are listed, whether the suite passed
# or not.
run_suite() {
  local preset="$1" name="${2:-$1}" log="build/ctest-${2:-$1}.log" status=0
  shift $(( $# < 2 ? $# : 2 ))
  ctest --preset "$preset" --parallel "$test_jobs" "$@" 2>&1 | tee "$log" || status=$?
  echo "== $name: tests that needed a second run"
  bash scripts/ctest-second-runs.sh "$log" | sed -n '2,$p' | grep . || echo "  none"
  return "$status"
}

free_kib() { df --output=avail -k . | tail -n 1 | tr -d ' '; }
echo "== ci: configure and build ($(df -h --output=avail . | tail -n 1 | tr -d ' ') free on the disk)"
cmake --preset ci
# The headless store days run beside all that follows, their console in build/ctest-ci-sessions.log (shown when
# they end): each is a host and its guests waiting on the day's clock, so the builds and the other suites take
# the processors they leave. Their programs are built first, and the days start while the rest of the ci tree
# builds; the tree stays until they are done.
cmake --build --preset ci --parallel "$jobs" --target pellowick-local-session pellowick-fault-proxy \
  pellowick-platform-standin pellowick-ad-sandbox pellowick-gift-service
echo "== ci: the headless store days (label local_session) start beside the rest"
setsid ctest --preset ci --parallel "$test_jobs" -L '^local_session$' > build/ctest-ci-sessions.log 2>&1 &
sessions=$!
stop_sessions() {
  if [ -n "$sessions" ]; then
    kill -TERM -- "-$sessions" 2> /dev/null || true
    wait "$sessions" 2> /dev/null || true
    sessions=""
  fi
}
trap stop_sessions EXIT
cmake --build --preset ci --parallel "$jobs"

# The sanitizer, fuzz and thread-sanitizer builds start beside the rest of the ci suite, one after another at the
# lowest priority and with half the jobs: most of that suite's time goes to windows that wait on their clocks, and
# niced compilers take only the processors those leave. Once the suite is done each build goes on with every job.
# All the trees then share the disk, so with less than 25 GiB free the builds wait for the suite instead.
cmake --preset asan
cmake --preset fuzz > /dev/null
cmake --preset tsan > /dev/null
side_builds=""
side_log="build/builds-beside-ci.log"
if [ "$(free_kib)" -gt $(( 25 * 1024 * 1024 )) ]; then
  echo "== asan, fuzz, tsan: build beside the ci tests (niced, $(( (jobs + 1) / 2 )) jobs)"
  setsid nice -n 19 bash -c 'for preset in asan fuzz tsan; do cmake --build --preset "$preset" --parallel "$1" || exit; done' \
    side-builds $(( (jobs + 1) / 2 )) > "$side_log" 2>&1 &
  side_builds=$!
fi
stop_side_builds() {
  if [ -n "$side_builds" ]; then
    kill -TERM -- "-$side_builds" 2> /dev/null || true
    wait "$side_builds" 2> /dev/null || true
    side_builds=""
  fi
}
trap 'stop_side_builds; stop_sessions' EXIT
echo "== ci: test all but the headless store days ($test_jobs at once)"
run_suite ci ci -LE '^local_session$'
stop_side_builds

echo "== asan: build ($(df -h --output=avail . | tail -n 1 | tr -d ' ') free on the disk)"
cmake --build --preset asan --parallel "$jobs"
# The fuzz and thread-sanitizer builds go on beside the asan suite, niced and with half the jobs (the suite's
# tests leave processors idle while its longest ones finish), then with every job once it is done.
if [ "$(free_kib)" -gt $(( 25 * 1024 * 1024 )) ]; then
  echo "== fuzz, tsan: build beside the asan tests (niced, $(( (jobs + 1) / 2 )) jobs)"
  setsid nice -n 19 bash -c 'for preset in fuzz tsan; do cmake --build --preset "$preset" --parallel "$1" || exit; done' \
    side-builds $(( (jobs + 1) / 2 )) >> "$side_log" 2>&1 &
  side_builds=$!
fi
echo "== asan: test ($test_jobs at once)"
asan_status=0
run_suite asan || asan_status=$?
stop_side_builds
[ "$asan_status" -eq 0 ] || exit "$asan_status"
drop_tree asan

echo "== fuzz: build the libFuzzer targets with clang and run each for 10 s, $jobs at a time"
cmake --build --preset fuzz --parallel "$jobs"
# One fuzzer on its own copy of its seed corpus; its log's last line on success, its tail on failure.
fuzz_one() {
  local target="$1" name work status=0
  name="$(basename "$target")"
  work="$(mktemp -d)"
  cp fuzz/corpus/"$name"/* "$work"/
  "$target" -max_total_time=10 -max_len=6000 "$work" 2> "$work.log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== fuzz: $name failed (status $status)"
    tail -n 60 "$work.log"
  else
    echo "$name: $(tail -n 1 "$work.log")"
  fi
  rm -rf "$work" "$work.log"
  return "$status"
}
# Only the fuzzers are waited for here: the store days still run beside them.
fuzz_failed=0
fuzzing=()
for target in build/fuzz/fuzz/*_fuzz; do
  if [ "${#fuzzing[@]}" -ge "$jobs" ]; then
    finished=""
    wait -n -p finished "${fuzzing[@]}" || fuzz_failed=1
    for i in "${!fuzzing[@]}"; do
      [ "${fuzzing[$i]}" != "$finished" ] || unset 'fuzzing[i]'
    done
    fuzzing=("${fuzzing[@]}")
  fi
  fuzz_one "$target" &
  fuzzing+=("$!")
done
for pid in "${fuzzing[@]}"; do
  wait "$pid" || fuzz_failed=1
done
[ "$fuzz_failed" -eq 0 ] || exit 1
drop_tree fuzz

# --- runtime: the bounded multi-producer queue's stress test under ThreadSanitizer ---
echo "== tsan: BoundedMpscQueue stress test"
cmake --build --preset tsan --parallel "$jobs"
TSAN_OPTIONS="halt_on_error=1" build/tsan/src/core/runtime/runtime_tests --gtest_filter='BoundedMpscQueue.*'
# --- end runtime ---

# --- online rooms: the bounded concurrent queue's stress test under ThreadSanitizer ---
echo "== tsan: BoundedConcurrentQueue stress test"
TSAN_OPTIONS="halt_on_error=1" build/tsan/src/online/rooms/online_rooms_tests --gtest_filter='BoundedConcurrentQueue.*'
# --- end online rooms ---
drop_tree tsan

# The headless store days: their suite's console once they are done, and its result.
echo "== ci: the headless store days (build/ctest-ci-sessions.log)"
sessions_status=0
wait "$sessions" || sessions_status=$?
sessions=""
trap - EXIT
cat build/ctest-ci-sessions.log
echo "== ci (headless store days): tests that needed a second run"
bash scripts/ctest-second-runs.sh build/ctest-ci-sessions.log | sed -n '2,$p' | grep . || echo "  none"
[ "$sessions_status" -eq 0 ] || exit "$sessions_status"
drop_tree ci
