#!/usr/bin/env bash
# Prints how many build jobs this machine can run at once: one per core, but
# no more than one per 3 GiB of available memory (a sanitizer build of the
# largest test files takes about 2 GiB a compiler), and at least one.
set -euo pipefail
cores="$(nproc)"
available_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)"
jobs="$cores"
if [ -n "$available_kib" ]; then
  by_memory=$(( available_kib / (3 * 1024 * 1024) ))
  if [ "$by_memory" -lt "$jobs" ]; then
    jobs="$by_memory"
  fi
fi
if [ "$jobs" -lt 1 ]; then
  jobs=1
fi
echo "$jobs"
