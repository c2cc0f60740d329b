#!/usr/bin/env bash
# Makes the Debian package from a configured and built folder, checks it with
# lintian (no error, no warning), unpacks it into a scratch root and runs
# what it installed from there: every program's --version, the manual pages,
# the documents, and one unattended install on a demo board.
# Usage: check_package.sh BUILD_FOLDER
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ivra-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb"
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == ivra-install ]] || fail "package name is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "package version is '$(field Version)', not $version"
[[ -n $(field Description) ]] || fail "the package has no description"
depends=$(field Depends)
# Found by dpkg-shlibdeps from the programs themselves: the C and C++ runtimes.
[[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "dependencies are '$depends'"
echo "depends: $depends"
# The DOS emulator is for a board's own DOS utility, which not every board needs.
[[ $(field Suggests) == dosbox ]] || fail "the package suggests '$(field Suggests)', not dosbox"

# Debian's own judgement of the package. Informational tags (I:) are shown
# by --display-info but do not fail the check.
command -v lintian >/dev/null || fail "lintian is missing: install the Debian package lintian"
echo "lintian:"
lintian_status=0
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
sed 's/^/  /' "$work/lintian.log"
((lintian_status == 0)) && ! grep -q '^[EW]: ' "$work/lintian.log" ||
  fail "lintian found errors or warnings (status $lintian_status)"

root=$work/root
dpkg-deb -x "$deb" "$root"
for program in ivra-install ivra-command mkpcbtxt rdpcbtxt make-demo-board; do
  [[ -x $root/usr/bin/$program ]] || fail "$program is not in usr/bin"
  expected="$program (ivra-install) $version"
  [[ $program == ivra-install ]] && expected="ivra-install $version"
  shown=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [[ $shown == "$expected" ]] || fail "$program --version says '$shown'"
  echo "$shown"
  page=$root/usr/share/man/man1/$program.1.gz
  [[ -f $page ]] || fail "no manual page for $program"
  formatted=$(zcat "$page" | mandoc -Tascii | sed "s/.\x08//g") || fail "the manual page of $program does not format"
  [[ $formatted == *NAME*"$program"* ]] || fail "the manual page of $program has no NAME"
  footer=$(printf '%s\n' "$formatted" | tail -n 1)
  [[ $footer == "ivra-install $version "*" ivra-install $version" ]] ||
    fail "the manual page of $program has the footer '$footer'"
done

# ivra-command's launcher inside DOS, where ivra-command looks for it.
launcher=$root/usr/lib/ivra-install/IVRARUN.COM
[[ -f $launcher && $(head -c 1 "$launcher" | od -An -tx1) == " bc" ]] ||
  fail "the DOS launcher is not in usr/lib/ivra-install"
echo "DOS launcher: usr/lib/ivra-install/IVRARUN.COM ($(stat -c %s "$launcher") bytes)"

doc=$root/usr/share/doc/ivra-install
[[ -f $doc/README.md ]] || fail "no README in usr/share/doc/ivra-install"
# Every picture the README shows is there, where its link leads.
mapfile -t pictures < <(grep -o '!\[[^]]*\]([^)]*)' "$doc/README.md" | sed 's/.*(\(.*\))$/\1/')
((${#pictures[@]})) || fail "the installed README shows no pictures"
for picture in "${pictures[@]}"; do
  [[ -f $doc/$picture ]] || fail "the README's picture $picture is not installed beside it"
done
echo "README pictures: ${pictures[*]}"
# The copyright file holds the licence of LICENSE, word for word.
[[ -f $doc/copyright ]] || fail "no copyright file"
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/terms"
sed '1,/^Copyright (c) /d' "$source_dir/LICENSE" | sed '/./,$!d' | diff - "$work/terms" ||
  fail "the copyright file's licence differs from LICENSE"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" "$doc/copyright" ||
  fail "the copyright file's copyright line differs from LICENSE"
# The changelog's latest entry is this version.
changelog_head=$(zcat "$doc/changelog.gz" | head -n 1)
[[ $changelog_head == "ivra-install ($version) "* ]] ||
  fail "the changelog's latest entry is '$changelog_head', not version $version"

# The installed programs alone do a whole install.
bin=$root/usr/bin
"$bin/make-demo-board" "$work/board" "$bin/mkpcbtxt"
printf 'x%s\r%s\r%s\r' 'C:\PCB' 'C:\PCB\GEN' 'C:\PPE' |
  (cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$bin/ivra-command" IVRA_DRIVE_C="$work/board" \
    setsid --wait "$bin/ivra-install" >"$work/screen" 2>"$work/errors") ||
  { cat "$work/errors" >&2; fail "the installed ivra-install failed"; }
entry=$(IVRA_DRIVE_C="$work/board" "$bin/rdpcbtxt" 'C:\PCB\GEN\PCBTEXT' 418)
[[ $entry == '!C:\PPE\ivra.ppe' ]] || fail "after the install record 418 reads '$entry'"
echo "installed programs set record 418 to $entry"
echo "package check passed"
