#!/usr/bin/env bash
# Sets up everything and runs every test: installs the Debian packages, builds,
# starts a throw-away PostgreSQL cluster on loopback for the account service's
# storage tests, runs the whole CTest suite, then runs the core tests again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Extra arguments go to ctest (for example: scripts/test.sh -L vault).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

source scripts/test-postgres.sh
trap stop_test_postgres EXIT
start_test_postgres

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 300 -j "$jobs" "$@"

if [[ $# -eq 0 ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELNOR_SANITIZE=ON \
        -DVELNOR_BUILD_UI=OFF -DVELNOR_BUILD_SERVER=OFF -DVELNOR_BUILD_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  ctest --test-dir build-asan --output-on-failure --timeout 600 -j "$jobs" -L unit
fi
