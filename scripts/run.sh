#!/usr/bin/env bash
# Installs what is missing, builds and runs the game's main job: with a display, the game's window (its lobby over
# the platform stand-in the game starts on 127.0.0.1, the store, back to the lobby); without one (or with
# --headless), one store day of a host and a guest process played by scripted players. --counter runs the
# shared-counter room. It builds with the play preset (optimised, unity batches, light debug information, no tests
# or benchmarks) and only the targets the chosen mode runs; the dev preset stays for debugging.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(bash scripts/build-jobs.sh)"
# A player's build carries no development (GM) actions; --dev-actions (anywhere among the arguments) builds them in,
# as the dev and ci presets do.
development=OFF
arguments=()
for argument in "$@"; do
  if [ "$argument" = --dev-actions ]; then
    development=ON
  else
    arguments+=("$argument")
  fi
done
set -- ${arguments[@]+"${arguments[@]}"}
cmake --preset play -DPWK_DEVELOPMENT_ACTIONS="$development"
headless=0
case "${1:-}" in
  --headless) headless=1; shift ;;
  --counter) headless=1 ;;
esac
if [ "$headless" = 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  echo "No display: running the headless store day. The game's window runs under a display, or here under Xvfb:"
  echo "    xvfb-run -a -s '-screen 0 1280x720x24' bash scripts/run.sh"
fi
if [ "$headless" = 0 ]; then
  cmake --build --preset play --target pellowick-game pellowick-platform-standin --parallel "$jobs"
else
  cmake --build --preset play --target pellowick-local-session --parallel "$jobs"
fi
# >>> persistence: per-install save keys >>>
# Save files are sealed with two keys that are settings of this installation,
# never part of the source (README.md, "Save keys"). Unless the environment
# provides them, create the per-install settings file once, readable only by
# this user; an existing file is never replaced.
if [ -z "${PELLOWICK_SAVE_ENCRYPTION_KEY:-}${PELLOWICK_SAVE_AUTHENTICATION_KEY:-}" ]; then
  keys_file="${PELLOWICK_SAVE_KEYS_FILE:-${XDG_CONFIG_HOME:-$HOME/.config}/pellowick/save-keys}"
  if [ ! -e "$keys_file" ]; then
    mkdir -p "$(dirname "$keys_file")"
    chmod 0700 "$(dirname "$keys_file")"
    (
      umask 077
      staged="$(mktemp "$keys_file.XXXXXX")"
      {
        echo "# Pellowick save keys of this installation: saves open only with these keys."
        echo "PELLOWICK_SAVE_ENCRYPTION_KEY=$(head -c 32 /dev/urandom | base64 -w0)"
        echo "PELLOWICK_SAVE_AUTHENTICATION_KEY=$(head -c 32 /dev/urandom | base64 -w0)"
      } > "$staged"
      chmod 0600 "$staged"
      mv -n "$staged" "$keys_file"
      rm -f "$staged"
    )
    echo "Created the save keys of this installation: $keys_file"
  fi
fi
# <<< persistence: per-install save keys <<<
if [ "$headless" = 0 ]; then
  # The lobby of a profile of its own; the game starts its platform stand-in and saves under the profile.
  exec ./build/play/apps/game/pellowick-game --pwk-profile=player "$@"
fi
# One store day with a host and a guest whose bots play it (README.md, "What the main job runs today");
# --counter runs the shared-counter room instead.
if [ "${1:-}" = "--counter" ]; then
  shift
  exec ./build/play/apps/local-session/pellowick-local-session --pwk-local-session --pwk-guest-count=2 --pwk-seconds=8 "$@"
fi
exec ./build/play/apps/local-session/pellowick-local-session --pwk-local-session --pwk-store --pwk-guest-count=1 "$@"
