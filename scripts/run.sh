#!/usr/bin/env bash
# Builds the program and starts it from the current folder (settings.ini is kept there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "${QRN_BUILD_DIR:-$root/build}/ui/quorrin-hybrids"
