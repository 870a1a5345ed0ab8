#!/usr/bin/env bash
# Builds everything, checks the install and the Debian package (scripts/check-install.sh), runs
# the sanitized suite and the fuzz pass, then runs every test through CTest, whose summary ends
# the output; needs no display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
"$root/scripts/check-install.sh"
# The whole suite again under the address and undefined-behaviour sanitizers, then a short pass
# of every fuzz target over its committed corpus. QRN_QUICK_TEST=1 leaves both out while working.
if [ "${QRN_QUICK_TEST:-0}" != 1 ]; then
  "$root/scripts/test-sanitized.sh"
  "$root/scripts/fuzz.sh" "${QRN_FUZZ_SECONDS:-30}"
fi
cd "${QRN_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300
