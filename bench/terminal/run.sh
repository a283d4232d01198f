#!/usr/bin/env bash
# Terminal throughput at 120 x 40, side by side in one run:
#  1. the model against libvterm on its own (parser and its screen layer);
#  2. the model with the view drawing a frame after every 256 KB, against the
#     model alone fed the same way (skipped when the UI is not built).
# Usage: bench/terminal/run.sh [build-dir]   (default: build)
# Prints each payload's MB/s (medians of 3 runs) and the ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
targets=(velnor-terminal-model-bench)
if grep -q '^VELNOR_BUILD_UI:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(velnor-terminal-view-bench)
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for target in "${targets[@]}"; do
  QT_QPA_PLATFORM=offscreen "$build/bench/terminal/$target" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$out/$target.json" \
    2>/dev/null
done
python3 - "$out" <<'PY'
import json, os, sys
median = {}
for name in os.listdir(sys.argv[1]):
    for r in json.load(open(os.path.join(sys.argv[1], name)))["benchmarks"]:
        if r.get("aggregate_name") == "median":
            kind, index = r["run_name"].split("/")
            median[(kind, int(index))] = (r["bytes_per_second"] / 1e6, r.get("label", index))

def table(title, ref_kind, ref_title, ours_kind, ours_title):
    if (ours_kind, 0) not in median:
        return
    print(title)
    print(f"{'payload':<18}{ref_title:>18}{ours_title:>18}{'ratio':>8}")
    for i in range(5):
        ref, name = median[(ref_kind, i)]
        ours, _ = median[(ours_kind, i)]
        print(f"{name:<18}{ref:>18.1f}{ours:>18.1f}{ours / ref:>8.2f}")
    print()

table("Model against libvterm alone", "libvtermAlone", "libvterm MB/s",
      "terminalModel", "model MB/s")
table("Drawing a frame every 256 KB, against the model alone", "modelOnly", "model MB/s",
      "modelAndView", "model+view MB/s")
PY
