#!/usr/bin/env bash
# The static checks: the formatting of every C++ file against .clang-format,
# and clang-tidy (.clang-tidy) over the translation units of a build.
# Usage: scripts/lint.sh BUILD-DIR [BASE]
#   BUILD-DIR  a configured build: its compile_commands.json and the include
#              roots it made;
#   BASE       a git revision (e.g. main): clang-tidy then looks only at the
#              sources changed since the point where this branch left BASE,
#              uncommitted and new files included, and at the sources that
#              include a changed header. Without it, at every one.
# JOBS: how many translation units at once (default: every processor).
# A unit clang-tidy once found clean is not looked at again while nothing it
# follows from has changed (scripts/tidy_keys.py); the record of those is
# kept in $XDG_CACHE_HOME/ivra-clang-tidy (~/.cache/ivra-clang-tidy), else
# in BUILD-DIR/clang-tidy-clean.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/lint.sh BUILD-DIR [BASE]}
base=${2:-}

mapfile -t sources < <(find src tools tests fuzz bench -name '*.cpp' -o -name '*.hpp' | sort)
echo "== clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# The translation units to look at, as a regular expression of their paths.
units="$PWD/(src|tools|tests|fuzz|bench)/"
if [[ -n $base ]]; then
  fork=$(git merge-base "$base" HEAD)
  mapfile -t changed < <({
    git diff --name-only --diff-filter=d "$fork" -- src tools tests fuzz bench
    git ls-files --others --exclude-standard -- src tools tests fuzz bench
  } | grep -E '\.(cpp|hpp)$' | sort -u)
  picked=()
  for file in "${changed[@]}"; do
    if [[ $file == *.cpp ]]; then
      picked+=("$file")
    else
      # A header is checked through every source that includes it.
      mapfile -t users < <(grep -rlE --include='*.cpp' \
        "^#include \"([a-z_/]*/)?$(basename "$file")\"" src tools tests fuzz bench || true)
      picked+=("${users[@]}")
    fi
  done
  mapfile -t picked < <(printf '%s\n' "${picked[@]}" | grep . | sort -u || true)
  if ((${#picked[@]} == 0)); then
    echo "== clang-tidy: no source changed since $base"
    exit 0
  fi
  echo "== clang-tidy: ${#picked[@]} sources changed since $base (or including a changed header)"
  units="^$PWD/($(printf '%s|' "${picked[@]}" | sed 's/|$//; s/[.+]/\\&/g'))\$"
else
  echo "== clang-tidy over $build/compile_commands.json"
fi

cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
cache=${cache:+$cache/ivra-clang-tidy}
if [[ -z $cache ]] || ! mkdir -p "$cache" 2>/dev/null || [[ ! -w $cache ]]; then
  cache=$build/clang-tidy-clean
  mkdir -p "$cache"
fi
keyfile=$(mktemp)
python3 scripts/tidy_keys.py "$build" "$units" >"$keyfile"
mapfile -t keyed <"$keyfile"
rm -f "$keyfile"
todo=()
keys=()
for line in "${keyed[@]}"; do
  key=${line%%$'\t'*}
  [[ $key != - && -e $cache/$key ]] && continue
  todo+=("${line#*$'\t'}")
  keys+=("$key")
done
echo "== clang-tidy: ${#todo[@]} of ${#keyed[@]} units; the others unchanged since found clean ($cache)"
((${#todo[@]})) || exit 0
units="^($(printf '%s|' "${todo[@]}" | sed 's/|$//; s/[.+]/\\&/g'))\$"

# One translation unit per job, each one's findings printed whole; the run
# fails when any unit has a finding. The per-unit counts of warnings in
# system headers, which are not shown, are left out of the log.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The build's own compiler may take warning options clang does not know
# (g++'s -Wno-restrict); clang-tidy is not to count those as findings.
run-clang-tidy -quiet -p "$build" -j "${JOBS:-$(nproc)}" -extra-arg=-Wno-unknown-warning-option \
  "$units" \
  >"$log" 2>&1 || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$log" \
  | grep -v -e '^[0-9]* warnings\{0,1\} generated\.$' -e '^Suppressed [0-9]* warnings' \
      -e '^Use -header-filter=' -e '^clang-tidy-[0-9]* ' || true
if ((status != 0)); then
  echo "clang-tidy found problems (see above)" >&2
else
  for key in "${keys[@]}"; do
    [[ $key == - ]] || : >"$cache/$key"
  done
fi
exit "$status"
