#!/usr/bin/env bash
# One whole install, end to end: the real installer on a demo board, its
# standard input a file and no terminal anywhere, then entry 418 read back.
# Usage: end_to_end_install.sh IVRA_INSTALL IVRA_COMMAND MAKE_DEMO_BOARD MKPCBTXT RDPCBTXT
set -euo pipefail

installer=$1 command=$2 make_demo_board=$3 mkpcbtxt=$4 rdpcbtxt=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/ivra-end-to-end-XXXXXX")
trap 'rm -rf "$work"' EXIT
board=$work/board
"$make_demo_board" "$board" "$mkpcbtxt"

# Any key ends the first wait; each answer is accepted by a carriage return.
printf 'x%s\r\n%s\r\n%s\r\n' 'C:\PCB' 'C:\PCB\GEN' 'C:\PPE' >"$work/answers"

# setsid: a session of its own, so no controlling terminal either.
status=0
(cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$command" IVRA_DRIVE_C="$board" \
  setsid --wait "$installer" <"$work/answers" >"$work/screen" 2>"$work/errors") || status=$?

fail() {
  echo "FAILED: $*" >&2
  echo "--- installer exit status: $status; its standard error:" >&2
  cat "$work/errors" >&2
  echo "--- its standard output (control bytes shown):" >&2
  head -c 4000 "$work/screen" | cat -v >&2
  echo >&2
  exit 1
}

[ "$status" -eq 0 ] || fail "the installer did not end with status 0"
# shellcheck disable=SC1003
[ "$(cat "$work/errors")" = 'ivra-install: installed: the command ended with status 0: C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe"' ] ||
  fail "the outcome line is not the installed one"
# The success box's status row, "FîNîSHêD LûCK!", in code page 437 or UTF-8.
LC_ALL=C grep -a -q -F -e "$(printf 'F\x8cN\x8cSH\x88D L\x96CK!')" -e 'FîNîSHêD LûCK!' "$work/screen" ||
  fail "the success box was not shown"
entry=$(IVRA_DRIVE_C="$board" "$rdpcbtxt" 'C:\PCB\GEN\PCBTEXT' 418) ||
  fail "record 418 could not be read back"
[ "$entry" = '!C:\PPE\ivra.ppe' ] || fail "record 418 reads '$entry'"
previous=$(IVRA_DRIVE_C="$board" "$rdpcbtxt" 'C:\PCB\GEN\PCBTEXT.BAK' 418) ||
  fail "the backup could not be read"
[ "$previous" = 'Press (Enter) to continue' ] || fail "the backup's record 418 reads '$previous'"
# Only record 418 changed.
cmp -s <(head -c $((418 * 80)) "$board/PCB/GEN/PCBTEXT") \
  <(head -c $((418 * 80)) "$board/PCB/GEN/PCBTEXT.BAK") || fail "records before 418 changed"
cmp -s <(tail -c +$((419 * 80 + 1)) "$board/PCB/GEN/PCBTEXT") \
  <(tail -c +$((419 * 80 + 1)) "$board/PCB/GEN/PCBTEXT.BAK") || fail "records after 418 changed"
echo "record 418: $entry"

# A text file that is not where the answer says: the utility refuses, the
# interpreter passes its status on, and the installer must not claim success.
printf 'x%s\r\n%s\r\n%s\r\n' 'C:\PCB' 'C:\NOWHERE' 'C:\PPE' >"$work/wrong"
status=0
(cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$command" IVRA_DRIVE_C="$board" \
  setsid --wait "$installer" <"$work/wrong" >"$work/screen" 2>"$work/errors") || status=$?
[ "$status" -eq 1 ] || fail "the installer did not end with status 1 after a refusal"
grep -q -F "ivra-install: not installed: the board's text utility ended with status 1: " "$work/errors" ||
  fail "the outcome line does not tell the utility refused"
LC_ALL=C grep -a -q -F -e "$(printf '\x88RR\x93R PR\x88S\x88NT\x88D \x83B\x93RT')" "$work/screen" ||
  fail "the abort box was not shown after the utility refused"
LC_ALL=C grep -a -q -F -e "$(printf 'F\x8cN\x8cSH\x88D L\x96CK!')" "$work/screen" &&
  fail "the success box was shown although the utility refused"
echo "a refused update ends on the abort box"

# Answers with Unix line ends, as a here-document gives them; the empty
# first line is the key that starts the questions.
status=0
(cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$command" IVRA_DRIVE_C="$board" \
  setsid --wait "$installer" >"$work/screen" 2>"$work/errors" <<'ANSWERS'

C:\PCB
C:\PCB\GEN
C:\PPE
ANSWERS
) || status=$?
[ "$status" -eq 0 ] || fail "answers with Unix line ends did not install"
echo "answers with Unix line ends install"

# A utility that itself ends with 127 is told as the utility's status, not
# as the command interpreter's "found no": the interpreter tells its own
# failures on a channel of their own.
mv "$board/PCB/MKPCBTXT" "$work/mkpcbtxt.real"
printf '#!/bin/sh\nexit 127\n' >"$board/PCB/MKPCBTXT"
chmod +x "$board/PCB/MKPCBTXT"
status=0
(cd "$work" && env -u IVRA_CURRENT_DRIVE COMSPEC="$command" IVRA_DRIVE_C="$board" \
  setsid --wait "$installer" <"$work/answers" >"$work/screen" 2>"$work/errors") || status=$?
[ "$status" -eq 1 ] || fail "a utility ending with 127 did not end the install with status 1"
# shellcheck disable=SC1003
[ "$(cat "$work/errors")" = 'ivra-install: not installed: the board'"'"'s text utility ended with status 127: C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe"' ] ||
  fail "a utility's own status 127 was not told as the utility's"
mv "$work/mkpcbtxt.real" "$board/PCB/MKPCBTXT"
echo "a utility's own status 127 is told as the utility's"
