#!/usr/bin/env bash
# Side-by-side session benchmark: our terminal against alacritty and xterm
# (throughput of five payloads written by dd through a loopback sshd, and
# key-to-screen latency), and our SSH session against the OpenSSH client
# (bulk transfer without a pseudo-terminal). Everything runs under one Xvfb.
#
# Usage: bench/session/run.sh [build-dir] [compare.py options]
#   build-dir defaults to build; options: --runs N (3) --payload-mb N (20)
#   --bulk-mb N (1024) --latency-samples N (100) --json FILE
# Needs root (the loopback sshd logs in a local test account).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true

bench/session/install-bench-deps.sh
# Configure again so the key-latency probe is found once its headers exist.
cmake -S . -B "$build" -DVELNOR_BUILD_BENCH=ON -DVELNOR_BUILD_UI=ON >/dev/null
cmake --build "$build" --target velnor-bench-sshd velnor-ssh-bulk-bench velnor-terminal-bench \
  velnor-key-latency-probe >/dev/null
exec python3 bench/session/compare.py "$build" "$@"
