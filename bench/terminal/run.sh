#!/usr/bin/env bash
# Terminal model throughput, side by side with libvterm on its own, at 120 x 40.
# Usage: bench/terminal/run.sh [build-dir]   (default: build)
# Prints each payload's MB/s for both and the ratio ours / libvterm alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target velnor-terminal-model-bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/terminal/velnor-terminal-model-bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for r in runs:
    if r.get("aggregate_name") == "median":
        kind, index = r["run_name"].split("/")
        median[(kind, int(index))] = (r["bytes_per_second"] / 1e6, r.get("label", index))
print(f"{'payload':<18}{'libvterm MB/s':>15}{'ours MB/s':>12}{'ratio':>8}")
for i in range(5):
    ref, name = median[("libvtermAlone", i)]
    ours, _ = median[("terminalModel", i)]
    print(f"{name:<18}{ref:>15.1f}{ours:>12.1f}{ours / ref:>8.2f}")
PY
