#!/usr/bin/env bash
# The test command: installs what the build needs, then builds and tests the
# release build and the sanitizer build, and runs the fuzzers briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev googletest
          libbenchmark-dev libvterm-dev pkg-config tmux)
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

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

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
