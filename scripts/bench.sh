#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each case's time as a multiple of its floor.
# Extra arguments go to qrn_bench (e.g. --benchmark_filter=Load).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
build=${QRN_BUILD_DIR:-$root/build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/qrn_bench" --benchmark_format=json --benchmark_out="$out" \
  --benchmark_out_format=json "$@" >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
times = {b["name"]: b["real_time"] for b in runs}
units = {b["name"]: b["time_unit"] for b in runs}
for name, t in times.items():
    if "_Floor/" in name:
        continue
    case, _, arg = name.partition("/")
    floor = times.get(f"{case}_Floor/{arg}") if arg else None
    ratio = f"{t / floor:6.2f}x floor" if floor else ""
    print(f"{name:45s} {t:14.1f} {units[name]:3s} {ratio}")
PY
