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
#
# The whole command keeps every processor busy: the builds follow one
# another in front, and what needs a build once it is made (its tests, the
# static checks, the package, the fuzzers) runs behind, beside the next
# build, its output kept in build/logs/ and shown when it ends. The command
# fails when any of them fails. The benchmarks come last, alone, as their
# targets are times. The compiler runs through ccache when it is there
# (scripts/setup.sh test installs it); its cache is $CCACHE_DIR, else
# $XDG_CACHE_HOME/ccache (~/.cache/ccache), else build/ccache. clang-tidy
# keeps its own record of the units it found clean (scripts/lint.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-full}
case $mode in
  full | quick) ;;
  *) echo "Usage: scripts/test.sh [quick]" >&2; exit 2 ;;
esac

bash scripts/setup.sh test

jobs=$(nproc)

configure=()
if command -v ccache >/dev/null; then
  if [[ -z ${CCACHE_DIR:-} ]]; then
    CCACHE_DIR=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
    CCACHE_DIR=${CCACHE_DIR:+$CCACHE_DIR/ccache}
    if [[ -z $CCACHE_DIR ]] || ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [[ ! -w $CCACHE_DIR ]]; then
      CCACHE_DIR=$PWD/build/ccache
    fi
  fi
  export CCACHE_DIR
  configure=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake --preset default "${configure[@]}"
cmake --build --preset default -j "$jobs"
if [[ $mode == quick ]]; then
  ctest --preset default -j "$jobs"
  JOBS=$jobs bash scripts/lint.sh build/default "${BASE:-main}"
  exit 0
fi

# The jobs behind the builds. Each runs in a session of its own, so that
# the whole of it (ctest and the tests it started) is ended with the
# command when the command ends early.
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"
names=()
pids=()
behind() {
  local name=$1
  shift
  echo "== $name: started behind the builds ($logs/$name.log)"
  setsid "$@" </dev/null >"$logs/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
}
# Only jobs still running are ended: a number of one that has ended may be
# another's by now. A job that has not yet made its session is ended alone.
end_jobs() {
  local pid
  for pid in $(jobs -pr); do
    kill -- -"$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
}
trap end_jobs EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Waits for every job behind, in the order they started, and shows each
# one's output; fails when any failed.
wait_jobs() {
  local i failed=()
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "== ${names[$i]}: passed"
      cat "$logs/${names[$i]}.log"
    else
      echo "== ${names[$i]}: FAILED, its output:"
      cat "$logs/${names[$i]}.log"
      failed+=("${names[$i]}")
    fi
  done
  pids=()
  names=()
  if ((${#failed[@]})); then
    echo "FAILED: ${failed[*]}" >&2
    return 1
  fi
}

behind ctest-default ctest --preset default -j "$jobs"
behind lint env JOBS="$jobs" bash scripts/lint.sh build/default

cmake --preset clang "${configure[@]}"
cmake --build --preset clang -j "$jobs"
behind ctest-clang ctest --preset clang -j "$jobs"

cmake --preset asan "${configure[@]}"
cmake --build --preset asan -j "$jobs"
behind ctest-asan ctest --preset asan -j "$jobs"

cmake --preset tsan "${configure[@]}"
cmake --build --preset tsan -j "$jobs"
# g++ 12's ThreadSanitizer cannot map its shadow memory on a kernel that
# randomises more address bits than it expects; with randomisation off it
# can.
behind ctest-tsan setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs"

# The programs alone, with no test library in the build, as packaged.
cmake --preset package "${configure[@]}"
cmake --build --preset package -j "$jobs"
behind package bash tests/package/check_package.sh build/package

cmake --preset fuzz "${configure[@]}"
cmake --build --preset fuzz -j "$jobs"
# The fuzzers side by side, each for its 30 seconds. New finds go to
# build/fuzz/corpus-<target>; the committed seeds in fuzz/corpus/<target>
# are read, never written. An input that breaks the target is saved as
# build/fuzz/<target>-crash-*: once fixed, add it to the seeds, and the
# corpus.<target> test keeps it fixed.
for fuzzer in build/fuzz/fuzz/*_fuzz; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  mkdir -p build/fuzz/corpus-"$name"
  behind "$name" bash -c 'set -o pipefail
    "$1" -max_total_time=30 -print_final_stats=1 -dict=fuzz/"$2".dict \
      -artifact_prefix=build/fuzz/"$2"- build/fuzz/corpus-"$2" fuzz/corpus/"$2" 2>&1 \
      | tail -n 5 || { echo "fuzzer failed: $1" >&2; exit 1; }' fuzzer "$fuzzer" "$name"
done

wait_jobs

# The benchmarks report bytes and writes; one quick pass shows the figures.
# A benchmark that misses a target exits with a failure, which ends the
# command; its last lines name the figure and the target.
for bench in build/default/bench/*_bench; do
  [[ -x $bench ]] || continue
  "$bench" --benchmark_min_time=0.05
done
