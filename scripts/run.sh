#!/usr/bin/env bash
# Sets up everything and runs Velnor against a local account service:
# installs the Debian packages, builds, starts velnor-accountd on loopback with
# a SQLite database under .run/ (verification codes are printed to its log,
# .run/accountd.log, and to this terminal), then opens the desktop app pointed
# at it. The service stops when the app closes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target velnor velnor-accountd

mkdir -p .run
port=${VELNOR_PORT:-8787}
build/server/velnor-accountd --listen "127.0.0.1:$port" \
    --database "sqlite:$PWD/.run/accountd.sqlite" \
    --jwt-secret-file "$PWD/.run/jwt-secret" --mail log \
    > >(tee .run/accountd.log) 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT

for _ in $(seq 50); do
  grep -q "listening on" .run/accountd.log 2>/dev/null && break
  sleep 0.1
done

export VELNOR_ACCOUNT_SERVICE_URL="http://127.0.0.1:$port"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found: starting the app inside a virtual X server (Xvfb)." >&2
  echo "Set DISPLAY to use your own, or QT_QPA_PLATFORM=offscreen to run headless." >&2
  xvfb-run -a -s "-screen 0 1280x800x24" build/app/velnor
else
  build/app/velnor
fi
