#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer into a second folder
# (build-sanitized/, or $QRN_SANITIZED_BUILD_DIR) and runs the whole suite offscreen. Any finding
# fails its test. Only findings inside system libraries are suppressed (scripts/sanitizer/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QRN_SANITIZED_BUILD_DIR:-${QRN_BUILD_DIR:-$root/build}-sanitized}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRN_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target qrn_model_tests qrn_files_tests qrn_ui_tests quorrin-hybrids
supp="$root/scripts/sanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
