#!/usr/bin/env bash
# The static checks: the formatting of every C++ file against .clang-format,
# and clang-tidy (.clang-tidy) over every translation unit of a build.
# Usage: scripts/lint.sh BUILD-DIR   (a configured build: its
# compile_commands.json and the include roots it made). JOBS: how many
# translation units at once (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/lint.sh BUILD-DIR}

mapfile -t sources < <(find src tools tests fuzz bench -name '*.cpp' -o -name '*.hpp' | sort)
echo "== clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

echo "== clang-tidy over $build/compile_commands.json"
# One translation unit per job, each one's findings printed whole; the run
# fails when any unit has a finding. The per-unit counts of warnings in
# system headers, which are not shown, are left out of the log.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The build's own compiler may take warning options clang does not know
# (g++'s -Wno-restrict); clang-tidy is not to count those as findings.
run-clang-tidy -quiet -p "$build" -j "${JOBS:-$(nproc)}" -extra-arg=-Wno-unknown-warning-option \
  "$PWD/(src|tools|tests|fuzz|bench)/" \
  >"$log" 2>&1 || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$log" \
  | grep -v -e '^[0-9]* warnings\{0,1\} generated\.$' -e '^Suppressed [0-9]* warnings' \
      -e '^Use -header-filter=' -e '^clang-tidy-[0-9]* ' || true
if ((status != 0)); then
  echo "clang-tidy found problems (see above)" >&2
fi
exit "$status"
