#!/usr/bin/env bash
# Prints how many build jobs this machine can run at once: one per core, but
# no more than one per 3 GiB of available memory (a sanitizer build of the
# largest test files takes about 2 GiB a compiler), and at least one. A memory
# limit of the control group counts when it is lower than what the system has.
set -euo pipefail
per_job_kib=$(( 3 * 1024 * 1024 ))
available_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)"
for limit_file in /sys/fs/cgroup/memory.max /sys/fs/cgroup/memory/memory.limit_in_bytes; do
  if [ -r "$limit_file" ]; then
    limit="$(cat "$limit_file")"
    if [[ "$limit" =~ ^[0-9]+$ ]] && [ ${#limit} -lt 16 ]; then
      limit_kib=$(( limit / 1024 ))
      if [ -z "$available_kib" ] || [ "$limit_kib" -lt "$available_kib" ]; then
        available_kib="$limit_kib"
      fi
    fi
  fi
done
jobs="$(nproc)"
if [ -n "$available_kib" ] && [ $(( available_kib / per_job_kib )) -lt "$jobs" ]; then
  jobs=$(( available_kib / per_job_kib ))
fi
if [ "$jobs" -lt 1 ]; then
  jobs=1
fi
echo "$jobs"
