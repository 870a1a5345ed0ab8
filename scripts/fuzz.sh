#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 into build-fuzz/ (or $QRN_BUILD_DIR) and runs each
# for the given number of seconds (default 60). Findings are left as crash-* files in the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh"
build=${QRN_BUILD_DIR:-$root/build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQRN_FUZZ=ON >/dev/null
targets=(fuzz_hybrids_file fuzz_csv_file fuzz_settings_store)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
  corpus="$build/fuzz/corpus-$t"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  dict=()
  [ -f "$root/fuzz/${t#fuzz_}.dict" ] && dict=(-dict="$root/fuzz/${t#fuzz_}.dict")
  # The working corpus grows in the build; the seeds in tests/data are only read.
  (cd "$build/fuzz" && "./$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${dict[@]}" \
    "$corpus" "$root/tests/data/fuzz/${t#fuzz_}") || status=1
done
exit $status
