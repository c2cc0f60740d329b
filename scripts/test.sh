#!/usr/bin/env bash
# The test command: installs what the build needs, then builds and tests the
# release build, checks formatting and clang-tidy, builds and tests the
# AddressSanitizer build and, under ThreadSanitizer, the tests that use
# threads, and runs the fuzzers briefly from their seed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev googletest
          libbenchmark-dev libvterm-dev pkg-config tmux clang-format clang-tidy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
JOBS=$jobs bash scripts/lint.sh build/default

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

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
for bench in build/default/bench/*_bench; do
  [[ -x $bench ]] || continue
  "$bench" --benchmark_min_time=0.05
done
