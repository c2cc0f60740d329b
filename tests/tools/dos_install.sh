#!/usr/bin/env bash
# Whole unattended installs whose text utility is a DOS program, run by the
# command interpreter in the DOS emulator: the board's C:\PCB\MKPCBTXT.COM is
# the tests' tail recorder, which ends with errorlevel 0 and then 3. It
# changes no record, and the end reads entry 418 back: errorlevel 0 is the
# success box (the utility said so) and "not installed" (it did not).
# Usage: dos_install.sh IVRA_INSTALL IVRA_COMMAND MAKE_DEMO_BOARD MKPCBTXT DOS_PROGRAMS
# Exits 77 (skipped) when the DOS programs were not built or dosbox is missing.
set -euo pipefail

installer=$1 command=$2 make_demo_board=$3 mkpcbtxt=$4 dos=$5

if [ -z "$dos" ]; then
  echo "SKIPPED: nasm was not found when the tests were built (scripts/setup.sh test installs it)"
  exit 77
fi
if ! command -v dosbox >/dev/null; then
  echo "SKIPPED: dosbox is not installed (scripts/setup.sh test installs it)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ivra-dos-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
board=$work/board
mkdir "$work/tmp"
"$make_demo_board" "$board" "$mkpcbtxt"
# The board's own utility in place of the host stand-in.
rm "$board/PCB/MKPCBTXT"
printf 'x%s\r\n%s\r\n%s\r\n' 'C:\PCB' 'C:\PCB\GEN' 'C:\PPE' >"$work/answers"
# The utility's command as the outcome line names it.
utility_command='C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe"'

status=0
install() {
  status=0
  (cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$command" IVRA_DRIVE_C="$board" \
    TMPDIR="$work/tmp" setsid --wait "$installer" <"$work/answers" >"$work/screen" \
    2>"$work/errors") || status=$?
}

fail() {
  echo "FAILED: $*" >&2
  echo "--- installer exit status: $status; its standard error:" >&2
  cat "$work/errors" >&2
  echo "--- its standard output (control bytes shown):" >&2
  head -c 4000 "$work/screen" | cat -v >&2
  echo >&2
  exit 1
}

success_box() { LC_ALL=C grep -a -q -F -e "$(printf 'F\x8cN\x8cSH\x88D L\x96CK!')" "$work/screen"; }
abort_box() { LC_ALL=C grep -a -q -F -e "$(printf '\x88RR\x93R PR\x88S\x88NT\x88D \x83B\x93RT')" "$work/screen"; }
# The tail as DOS handed it over: the count byte, the tail (DOS's shell drops
# the blank before the redirection), the carriage return.
tail=' C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe"'
expected_tail() { printf "\\$(printf '%03o' ${#tail})%s\\r" "$tail"; }

cp "$dos/TAIL0.COM" "$board/PCB/MKPCBTXT.COM"
start=$(date +%s%N)
install
took=$((($(date +%s%N) - start) / 1000000))
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 after errorlevel 0 and no change"
[ "$(cat "$work/errors")" = "ivra-install: not installed: the command ended with status 0, but entry 418 of C:\PCB\GEN\pcbtext holds \"Press (Enter) to continue\", not \"!C:\PPE\ivra.ppe\": $utility_command" ] ||
  fail "the outcome line does not say entry 418 was not set"
success_box || fail "the success box was not shown after errorlevel 0"
abort_box && fail "the abort box was shown after errorlevel 0"
cmp -s "$board/TAIL.OUT" <(expected_tail) || fail "the DOS utility got another tail: $(cat -v "$board/TAIL.OUT")"
echo "errorlevel 0, entry 418 as it was: the success box, exit 1 (the whole install took $took ms)"

rm "$board/TAIL.OUT"
cp "$dos/TAIL3.COM" "$board/PCB/MKPCBTXT.COM"
install
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 after errorlevel 3"
[ "$(cat "$work/errors")" = "ivra-install: not installed: the board's text utility ended with status 3: $utility_command" ] ||
  fail "the outcome line does not say the utility ended with status 3"
abort_box || fail "the abort box was not shown after errorlevel 3"
success_box && fail "the success box was shown after errorlevel 3"
cmp -s "$board/TAIL.OUT" <(expected_tail) || fail "the DOS utility did not run"
echo "errorlevel 3: the abort box, exit 1, and the line names status 3"

# The text folder a long name with its 8.3 twin beside it: DOS would open
# the twin's file, so nothing runs, and neither board is touched.
mkdir -p "$board/BOARDDATA/PCB" "$board/BOARDDAT/PCB"
cp -r "$board/PCB/GEN" "$board/BOARDDATA/PCB/"
cp -r "$board/PCB/GEN" "$board/BOARDDAT/PCB/"
rm -f "$board/TAIL.OUT"
cp "$dos/TAIL0.COM" "$board/PCB/MKPCBTXT.COM"
printf 'x%s\r\n%s\r\n%s\r\n' 'C:\PCB' 'C:\BOARDDATA\PCB\GEN' 'C:\PPE' >"$work/answers"
install
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 for a long text folder"
grep -q -F 'DOS cannot reach C:\BOARDDATA\PCB\GEN\pcbtext, which the command names: BOARDDATA is not a DOS name' \
  "$work/errors" || fail "ivra-command did not say why DOS cannot reach the text file"
tail -n 1 "$work/errors" | grep -q -F "ivra-install: not installed: the command interpreter could not start C:\PCB\mkpcbtxt" ||
  fail "the outcome line does not say the interpreter could not start the utility"
[ ! -e "$board/TAIL.OUT" ] || fail "the DOS utility ran with a path DOS would take for another"
cmp -s "$board/BOARDDATA/PCB/GEN/PCBTEXT" "$board/PCB/GEN/PCBTEXT" &&
  cmp -s "$board/BOARDDAT/PCB/GEN/PCBTEXT" "$board/PCB/GEN/PCBTEXT" || fail "a board's text file changed"
rm -r "$board/BOARDDATA" "$board/BOARDDAT"
printf 'x%s\r\n%s\r\n%s\r\n' 'C:\PCB' 'C:\PCB\GEN' 'C:\PPE' >"$work/answers"
echo "a long text folder beside its 8.3 twin: refused, nothing run, neither board touched"

# A DOS utility whose own errorlevel is one of the interpreter's failure
# statuses: the utility's status, not the interpreter's failure.
rm -f "$board/TAIL.OUT"
cp "$dos/TAIL127.COM" "$board/PCB/MKPCBTXT.COM"
install
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 after errorlevel 127"
[ "$(cat "$work/errors")" = "ivra-install: not installed: the board's text utility ended with status 127: $utility_command" ] ||
  fail "the outcome line does not say the utility ended with status 127"
echo "errorlevel 127: the utility's own status, told as such"

# A DOS utility that waits for a key nobody types is ended at the bound, and
# the install ends on the abort box. Standard input's bytes are DOS's keys:
# the answers end their lines with CR alone, so that none is left for it.
cp "$dos/HANG.COM" "$board/PCB/MKPCBTXT.COM"
printf 'x%s\r%s\r%s\r' 'C:\PCB' 'C:\PCB\GEN' 'C:\PPE' >"$work/answers-cr"
status=0
(cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$command" IVRA_DRIVE_C="$board" \
  IVRA_DOS_TIMEOUT=2 TMPDIR="$work/tmp" setsid --wait "$installer" <"$work/answers-cr" \
  >"$work/screen" 2>"$work/errors") || status=$?
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 after the bound"
grep -q -F "ivra-install: not installed: the command interpreter ended C:\PCB\mkpcbtxt when it ran past its time" \
  "$work/errors" || fail "the outcome line does not tell the bound ran out"
abort_box || fail "the abort box was not shown after the bound"
echo "a DOS utility that never ends: ended at the bound, the abort box, exit 1"

# The host stand-in copied beside the DOS utility is found first and does the
# real work; the DOS utility does not run.
rm "$board/TAIL.OUT"
cp "$mkpcbtxt" "$board/PCB/MKPCBTXT"
install
[ "$status" -eq 0 ] || fail "the stand-in beside the DOS utility did not install"
[ ! -e "$board/TAIL.OUT" ] || fail "the DOS utility ran although the stand-in was there"
echo "the stand-in beside the DOS utility wins"

[ -z "$(ls -A "$work/tmp")" ] || fail "the DOS emulator's private folder was left behind: $(ls -A "$work/tmp")"
