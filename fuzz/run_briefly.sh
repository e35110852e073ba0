#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each one briefly from its seed corpus: a smoke test that the targets
# build, that the seeds pass, and that a few seconds of mutation find nothing. Long runs: see
# fuzz/README.md.
#
# Usage: fuzz/run_briefly.sh [seconds per target, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
build=build-fuzz
targets=(question_file key_decoder screen_model file_name)

echo "== $build: build"
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTYPETEST_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build"

# New inputs go to a scratch folder, so the committed seeds stay as they are; what fails is
# kept in the build folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/artifacts"
mkdir -p "$artifacts"

options() {
  case $1 in
    key_decoder) echo "-dict=fuzz/key_decoder.dict" ;;
    file_name) echo "-max_len=15" ;;
  esac
}

echo "== $build: each target for ${seconds}s"
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  # shellcheck disable=SC2046  # the options are words
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/${target}_fuzzer" $(options "$target") -max_total_time="$seconds" \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$scratch/$target" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 &
  echo $! >"$scratch/$target.pid"
done

failed=0
for target in "${targets[@]}"; do
  if wait "$(cat "$scratch/$target.pid")"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    cov=$(grep -o 'cov: [0-9]*' "$scratch/$target.log" | tail -1)
    echo "   $target: ${runs:-?} runs, $cov, nothing found"
  else
    failed=1
    echo "   $target: FAILED; the input is in $artifacts/. What broke:"
    # The target's own message names the rule; the sanitizer's and libFuzzer's say the rest.
    grep -E -A3 "^$target: " "$scratch/$target.log" | sed 's/^/     /' || true
    grep -E "ERROR: |runtime error|SUMMARY|Test unit written" "$scratch/$target.log" |
      sed 's/^/     /' || true
  fi
done
exit "$failed"
