#!/usr/bin/env bash
# Builds the programs (nothing of the tests) and runs the installer on a
# demo board laid out in the build tree; afterwards shows what the install
# did to entry 418 of the board's PCBTEXT file.
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/setup.sh product
cmake --preset product
cmake --build --preset product

build=$PWD/build/product
board=$build/demo-board
rm -rf "$board"
"$build/bin/make-demo-board" "$board" "$build/bin/mkpcbtxt"

# Drive C: is the demo board; the installer's command line goes to the
# stand-in command interpreter, which finds C:\PCB\MKPCBTXT there.
export COMSPEC=$build/bin/ivra-command
export IVRA_DRIVE_C=$board
unset IVRA_CURRENT_DRIVE

pcbtext='C:\PCB\GEN\PCBTEXT'
before=$("$build/bin/rdpcbtxt" "$pcbtext" 418)

if [ -t 0 ]; then
  printf '%s' 'Demo board: answer C:\PCB, C:\PCB\GEN and C:\PPE. Press Enter to start. '
  read -r _
else
  echo 'Demo board: the answers that fit are C:\PCB, C:\PCB\GEN and C:\PPE.'
fi
# A run that did not install ends with status 1 and says why on standard
# error; the entry is shown either way.
# What the entry held is said before the run; after it, one line below the
# outcome line (row 24 of the final screen), so that the 25 rows stay whole.
printf 'Entry 418 of %s before: %s\n' "$pcbtext" "$before"
status=0
"$build/bin/ivra-install" || status=$?

after=$("$build/bin/rdpcbtxt" "$pcbtext" 418)
printf 'Exit status %d; entry 418 now: %s\n' "$status" "$after" | cut -c 1-79
exit "$status"
