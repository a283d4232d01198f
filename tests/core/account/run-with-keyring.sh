#!/usr/bin/env bash
# Runs a test binary inside a private D-Bus session with a throw-away, unlocked
# gnome-keyring, so the real Secret Service is exercised without touching the
# user's own keyring. When the daemon cannot start, the test still runs and
# skips itself, told why through VELNOR_TEST_KEYRING.
set -euo pipefail
test_binary="$1"; shift

if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  VELNOR_TEST_KEYRING="dbus-run-session or gnome-keyring-daemon is not installed" exec "$test_binary" "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" HOME="$home"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

dbus-run-session -- bash -c '
  if printf %s throwaway-keyring-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
    export VELNOR_TEST_KEYRING=ready
  else
    export VELNOR_TEST_KEYRING="gnome-keyring-daemon did not start"
  fi
  exec "$0" "$@"
' "$test_binary" "$@"
