#!/usr/bin/env bash
# Configures and builds everything (or the targets named) into build/ (or $QRN_BUILD_DIR).
# Installs missing packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QRN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Extra arguments go to the build, e.g. --target quorrin-hybrids.
cmake --build "$build" --parallel "$(nproc)" "$@"
