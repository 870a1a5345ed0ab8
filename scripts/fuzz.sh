#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 into build-fuzz/ (or $QRN_FUZZ_BUILD_DIR) and runs
# each for the given number of seconds (default 60), seeded from the committed corpus in
# fuzz/corpus/<target>/. Findings are left as crash-*, timeout-* or slow-unit-* files in the
# build's fuzz/ folder and fail the run. Extra arguments go to every target (e.g. -jobs=4
# -workers=4); QRN_FUZZ_TARGETS picks targets (e.g. "settings_store drag_payload").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
"$root/scripts/install-deps.sh"
build=${QRN_FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQRN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
names=(${QRN_FUZZ_TARGETS:-hybrids_file csv_file settings_store drag_payload})
targets=("${names[@]/#/fuzz_}")
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
status=0
for name in "${names[@]}"; do
  t=fuzz_$name
  corpus="$build/fuzz/corpus-$name"
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1)
  [ -f "$root/fuzz/$name.dict" ] && options+=(-dict="$root/fuzz/$name.dict")
  # The settings store must stay linear on large files, so it gets inputs of up to 1 MB from
  # the start; one slower than 5 s is kept as a slow-unit-* file, one past the timeout fails.
  [ "$name" = settings_store ] && options+=(-max_len=1048576 -len_control=0 -report_slow_units=5)
  echo "== $t for ${seconds}s"
  # The working corpus grows in the build; the committed seeds are only read.
  (cd "$build/fuzz" && "./$t" "${options[@]}" "$@" "$corpus" "$root/fuzz/corpus/$name") || status=1
done
exit $status
