#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test,
# then builds and runs the whole suite again under AddressSanitizer and UBSan,
# and finally builds the libFuzzer targets with clang and runs each briefly.
# Each preset's build tree is removed once its tests pass (PWK_KEEP_BUILD_TREES=1 keeps them for a developer's
# next build); the sanitizer build starts while the first suite runs.
# The test presets run a failed test once more before counting it failed: the multi-process store days run
# in real time, and a machine loaded by the other tests can cut one short of its deadlines. Every test that
# passed only on its second run is listed after its suite (scripts/ctest-second-runs.sh), so none passes unseen.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(bash scripts/build-jobs.sh)"
# Tests at once: one per processor, no fewer than the presets' 8. The suites' long tests (real-time store days
# and windows) wait on their clocks and count two processors each, so the memory rule of the build jobs does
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

# One preset's suite; its console output is kept in build/ctest-PRESET.log and the tests that passed only on
# their second run are listed, whether the suite passed or not.
run_suite() {
  local preset="$1" log="build/ctest-$1.log" status=0
  ctest --preset "$preset" --parallel "$test_jobs" 2>&1 | tee "$log" || status=$?
  echo "== $preset: tests that needed a second run"
  bash scripts/ctest-second-runs.sh "$log" | sed -n '2,$p' | grep . || echo "  none"
  return "$status"
}

free_kib() { df --output=avail -k . | tail -n 1 | tr -d ' '; }
echo "== ci: configure and build ($(df -h --output=avail . | tail -n 1 | tr -d ' ') free on the disk)"
cmake --preset ci
cmake --build --preset ci --parallel "$jobs"

# The sanitizer build starts beside the ci suite, at the lowest priority and with half the jobs: most of that
# suite's time goes to real-time store days and windows that wait on their clocks, and niced compilers take only
# the processors those leave. Once the suite is done the build goes on with every job. Both trees then share the
# disk, so with less than 25 GiB free the build waits for the suite instead.
cmake --preset asan
asan_build=""
asan_log="build/asan-build-beside-ci.log"
if [ "$(free_kib)" -gt $(( 25 * 1024 * 1024 )) ]; then
  echo "== asan: build beside the ci tests (niced, $(( (jobs + 1) / 2 )) jobs)"
  setsid nice -n 19 cmake --build --preset asan --parallel $(( (jobs + 1) / 2 )) > "$asan_log" 2>&1 &
  asan_build=$!
fi
stop_asan_build() {
  if [ -n "$asan_build" ]; then
    kill -TERM -- "-$asan_build" 2> /dev/null || true
    wait "$asan_build" 2> /dev/null || true
    asan_build=""
  fi
}
trap stop_asan_build EXIT
echo "== ci: test ($test_jobs at once)"
run_suite ci
stop_asan_build
trap - EXIT
drop_tree ci

echo "== asan: build ($(df -h --output=avail . | tail -n 1 | tr -d ' ') free on the disk)"
cmake --build --preset asan --parallel "$jobs"
echo "== asan: test ($test_jobs at once)"
run_suite asan
drop_tree asan

echo "== fuzz: build the libFuzzer targets with clang and run each for 10 s, $jobs at a time"
cmake --preset fuzz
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
fuzz_failed=0
running=0
for target in build/fuzz/fuzz/*_fuzz; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || fuzz_failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || fuzz_failed=1
  running=$((running - 1))
done
[ "$fuzz_failed" -eq 0 ] || exit 1
drop_tree fuzz

# --- runtime: the bounded multi-producer queue's stress test under ThreadSanitizer ---
echo "== tsan: BoundedMpscQueue stress test"
cmake --preset tsan
cmake --build --preset tsan --parallel "$jobs"
TSAN_OPTIONS="halt_on_error=1" build/tsan/src/core/runtime/runtime_tests --gtest_filter='BoundedMpscQueue.*'
# --- end runtime ---

# --- online rooms: the bounded concurrent queue's stress test under ThreadSanitizer ---
echo "== tsan: BoundedConcurrentQueue stress test"
TSAN_OPTIONS="halt_on_error=1" build/tsan/src/online/rooms/online_rooms_tests --gtest_filter='BoundedConcurrentQueue.*'
# --- end online rooms ---
drop_tree tsan
