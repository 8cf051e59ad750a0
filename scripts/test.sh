#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test,
# then builds and runs the whole suite again under AddressSanitizer and UBSan,
# and finally builds the libFuzzer targets with clang and runs each briefly.
# Each preset's build tree is removed once its tests pass, so the disk holds one
# tree at a time (PWK_KEEP_BUILD_TREES=1 keeps them for a developer's next build).
# The test presets run a failed test once more before counting it failed: the multi-process store days run
# in real time, and a machine loaded by the other tests can cut one short of its deadlines.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(bash scripts/build-jobs.sh)"
# Room in ccache for both presets' objects, so a second run rebuilds only what changed.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
drop_tree() {
  if [ "${PWK_KEEP_BUILD_TREES:-0}" != 1 ]; then
    rm -rf "build/$1"
  fi
}

for preset in ci asan; do
  echo "== $preset: configure and build ($(df -h --output=avail . | tail -n 1 | tr -d ' ') free on the disk)"
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset"
  drop_tree "$preset"
done

echo "== fuzz: build the libFuzzer targets with clang and run each for 10 s"
cmake --preset fuzz
cmake --build --preset fuzz --parallel "$jobs"
for target in build/fuzz/fuzz/*_fuzz; do
  name="$(basename "$target")"
  work="$(mktemp -d)"
  cp fuzz/corpus/"$name"/* "$work"/
  if ! "$target" -max_total_time=10 -max_len=6000 "$work" 2> "$work.log"; then
    tail -n 60 "$work.log"
    exit 1
  fi
  tail -n 1 "$work.log"
  rm -rf "$work" "$work.log"
done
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
