#!/usr/bin/env bash
# Builds everything and runs every test through CTest; needs no display. Then checks the install
# and the Debian package (scripts/check-install.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
(cd "${QRN_BUILD_DIR:-$root/build}" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
"$root/scripts/check-install.sh"
