#!/usr/bin/env bash
# The test command: installs what the build needs, then builds and tests the
# release build with g++ and with clang++, and the sanitizer build; makes the
# Debian package from the product-only build and runs what it installs; and
# runs the fuzzers briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test

jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset clang
cmake --build --preset clang -j "$jobs"
ctest --preset clang -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The programs alone, with no test library in the build, as packaged.
cmake --preset package
cmake --build --preset package -j "$jobs"
bash tests/package/check_package.sh build/package

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
for fuzzer in build/fuzz/fuzz/*_fuzz; do
  [[ -x $fuzzer ]] || continue
  echo "== $(basename "$fuzzer")"
  mkdir -p build/fuzz/corpus-"$(basename "$fuzzer")"
  "$fuzzer" -max_total_time=30 -print_final_stats=1 build/fuzz/corpus-"$(basename "$fuzzer")" 2>&1 \
    | tail -n 5 || { echo "fuzzer failed: $fuzzer" >&2; exit 1; }
done

# The benchmarks report bytes and writes; one quick pass shows the figures.
for bench in build/default/bench/*_bench; do
  [[ -x $bench ]] || continue
  "$bench" --benchmark_min_time=0.05
done
