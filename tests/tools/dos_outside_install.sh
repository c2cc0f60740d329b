#!/usr/bin/env bash
# Whole unattended installs through DOS programs from elsewhere, run in the
# DOS emulator by the command interpreter: a utility written in C and built
# with Debian's bcc, which gets the command's arguments, sets entry 418 and
# ends with 0, and Debian's ethflop.com, a DOS program that answers
# arguments it does not know with its usage and errorlevel 1.
# Usage: dos_outside_install.sh IVRA_INSTALL IVRA_COMMAND MAKE_DEMO_BOARD MKPCBTXT SOURCE_DIR
# Exits 77 (skipped) when dosbox, bcc or ethflop is missing.
set -euo pipefail

installer=$1 command=$2 make_demo_board=$3 mkpcbtxt=$4 source=$5
ethflop=/usr/share/ethflop/ethflop.com

for tool in dosbox bcc; do
  command -v "$tool" >/dev/null ||
    { echo "SKIPPED: $tool is not installed (scripts/setup.sh test installs it)"; exit 77; }
done
[ -f "$ethflop" ] || { echo "SKIPPED: ethflop is not installed (scripts/setup.sh test installs it)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ivra-dos-outside-XXXXXX")
trap 'rm -rf "$work"' EXIT
board=$work/board
mkdir "$work/tmp"
"$make_demo_board" "$board" "$mkpcbtxt" >/dev/null
rm "$board/PCB/MKPCBTXT"
printf 'x%s\r%s\r%s\r' 'C:\PCB' 'C:\PCB\GEN' 'C:\PPE' >"$work/answers"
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
  exit 1
}
success_box() { LC_ALL=C grep -a -q -F -e "$(printf 'F\x8cN\x8cSH\x88D L\x96CK!')" "$work/screen"; }
abort_box() { LC_ALL=C grep -a -q -F -e "$(printf '\x88RR\x93R PR\x88S\x88NT\x88D \x83B\x93RT')" "$work/screen"; }

(cd "$work" && bcc -Md -o ARGS.COM "$source/dos/args.c") || fail "bcc did not build the C utility"
cp "$work/ARGS.COM" "$board/PCB/MKPCBTXT.COM"
record_418() { dd if="$board/PCB/GEN/PCBTEXT" bs=80 skip=418 count=1 status=none; }
colour_before=$(record_418 | head -c 1)
install
# It records its arguments and sets entry 418 as the text utility does; the
# end reads the entry back, so a success is one the board shows.
[ "$status" -eq 0 ] || fail "the installer did not end with status 0 after the C utility"
[ "$(cat "$work/errors")" = "ivra-install: installed: the command ended with status 0: $utility_command" ] ||
  fail "the outcome line does not say the C utility installed"
success_box || fail "the success box was not shown after the C utility"
printf '[%s]\n' 'C:\PCB\GEN\pcbtext' '/i:418' '"!C:\PPE\ivra.ppe"' | cmp -s - "$board/ARGS.TXT" ||
  fail "the C utility got other arguments: $(cat -v "$board/ARGS.TXT")"
printf '%s%-79s' "$colour_before" '!C:\PPE\ivra.ppe' | cmp -s - <(record_418) ||
  fail "entry 418 is not the PPE call after the C utility: $(record_418 | cat -v)"
echo "a C utility built with bcc: its three arguments, errorlevel 0, entry 418 set, the success box: exit 0"

cp "$ethflop" "$board/PCB/MKPCBTXT.COM"
install
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 after ethflop"
[ "$(cat "$work/errors")" = "ivra-install: not installed: the board's text utility ended with status 1: $utility_command" ] ||
  fail "the outcome line does not say ethflop ended with status 1"
abort_box || fail "the abort box was not shown after ethflop"
echo "Debian's ethflop.com: its usage to NUL, errorlevel 1, the abort box"

[ -z "$(ls -A "$work/tmp")" ] || fail "the DOS emulator's private folder was left behind"
