#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test,
# then builds and runs the whole suite again under AddressSanitizer and UBSan,
# and finally builds the libFuzzer targets with clang and runs each briefly.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(bash scripts/build-jobs.sh)"

for preset in ci asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset"
  cmake --build --preset "$preset" --parallel "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset"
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
