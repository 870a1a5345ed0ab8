#!/usr/bin/env bash
# Builds everything, checks the install and the Debian package (scripts/check-install.sh), then
# runs every test through CTest, whose summary ends the output; needs no display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
"$root/scripts/check-install.sh"
cd "${QRN_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300
