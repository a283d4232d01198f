#!/usr/bin/env bash
# Renders every screen of the desktop app to PNG files for review, offscreen, at
# 1280x800 and 800x600 (or the sizes given), as <name>-<W>x<H>.png in
# OUTPUT_DIR (default build/screens): the way-in screens, then the hosts, keys,
# snips and profile pages with their sheets, over an empty and a full vault.
#   scripts/render-screens.sh [OUTPUT_DIR] [WIDTHxHEIGHT ...]
# It fails when any screen logs a QML warning. VELNOR_BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELNOR_BUILD_DIR:-build}
out=${1:-$build/screens}
shift || true

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target velnor-render-screens velnor-render-pages
QT_QPA_PLATFORM=offscreen "$build/tests/ui/app/velnor-render-screens" "$out" "$@"
QT_QPA_PLATFORM=offscreen "$build/tests/ui/pages/velnor-render-pages" "$out" "$@"
