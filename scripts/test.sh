#!/usr/bin/env bash
# The test command: installs what the build needs, then builds and tests the
# release build with g++ and with clang++, checks formatting and clang-tidy,
# builds and tests the AddressSanitizer build and, under ThreadSanitizer, the
# tests that use threads; makes the Debian package from the product-only
# build and runs what it installs; runs the fuzzers briefly from their seed
# corpora; and runs the benchmarks, a missed target failing the command.
#
# `scripts/test.sh quick` is the loop to run before each commit: the release
# build with g++ and its tests, the formatting, and clang-tidy over the
# sources changed since main (BASE=<revision> for another). The whole
# command stays the one to run before a merge, and the one CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-full}
case $mode in
  full | quick) ;;
  *) echo "Usage: scripts/test.sh [quick]" >&2; exit 2 ;;
esac

bash scripts/setup.sh test

jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
if [[ $mode == quick ]]; then
  JOBS=$jobs bash scripts/lint.sh build/default "${BASE:-main}"
  exit 0
fi
JOBS=$jobs bash scripts/lint.sh build/default

cmake --preset clang
cmake --build --preset clang -j "$jobs"
ctest --preset clang -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
# g++ 12's ThreadSanitizer cannot map its shadow memory on a kernel that
# randomises more address bits than it expects; with randomisation off it
# can.
setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs"

# The programs alone, with no test library in the build, as packaged.
cmake --preset package
cmake --build --preset package -j "$jobs"
bash tests/package/check_package.sh build/package

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
# New finds go to build/fuzz/corpus-<target>; the committed seeds in
# fuzz/corpus/<target> are read, never written. An input that breaks the
# target is saved as build/fuzz/<target>-crash-*: once fixed, add it to the
# seeds, and the corpus.<target> test keeps it fixed.
for fuzzer in build/fuzz/fuzz/*_fuzz; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  echo "== $name"
  mkdir -p build/fuzz/corpus-"$name"
  "$fuzzer" -max_total_time=30 -print_final_stats=1 -dict=fuzz/"$name".dict \
    -artifact_prefix=build/fuzz/"$name"- \
    build/fuzz/corpus-"$name" fuzz/corpus/"$name" 2>&1 \
    | tail -n 5 || { echo "fuzzer failed: $fuzzer" >&2; exit 1; }
done

# The benchmarks report bytes and writes; one quick pass shows the figures.
# A benchmark that misses a target exits with a failure, which ends the
# command; its last lines name the figure and the target.
for bench in build/default/bench/*_bench; do
  [[ -x $bench ]] || continue
  "$bench" --benchmark_min_time=0.05
done
