#!/usr/bin/env bash
# A whole install in tmux at 80x25 whose text utility is a DOS program that
# writes a banner through the video BIOS and into video memory and waits
# for a key: the banner stands over the hook screen, the key typed at the
# terminal reaches it, and the success box follows on the screen as the
# utility left it.
# Usage: dos_tmux_install.sh IVRA_INSTALL IVRA_COMMAND MAKE_DEMO_BOARD MKPCBTXT DOS_PROGRAMS [SHOTS]
# SHOTS, when given, is a folder the two screens are saved in (capture-pane -e).
# Exits 77 (skipped) when tmux, dosbox or the DOS programs are missing.
set -euo pipefail

installer=$1 command=$2 make_demo_board=$3 mkpcbtxt=$4 dos=$5 shots=${6:-}

[ -n "$dos" ] || { echo "SKIPPED: nasm was not found when the tests were built"; exit 77; }
for tool in tmux dosbox; do
  command -v "$tool" >/dev/null ||
    { echo "SKIPPED: $tool is not installed (scripts/setup.sh test installs it)"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ivra-dos-tmux-XXXXXX")
socket=ivra-dos-tmux-$$
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
board=$work/board
mkdir "$work/tmp"
"$make_demo_board" "$board" "$mkpcbtxt" >/dev/null
rm "$board/PCB/MKPCBTXT"
cp "$dos/BANNERS.COM" "$board/PCB/MKPCBTXT.COM"

fail() {
  echo "FAILED: $*" >&2
  echo "--- the pane:" >&2
  tmux_ capture-pane -t install -p >&2 || true
  exit 1
}
pane() { tmux_ capture-pane -t install -p; }
# Waits (at most 30 s) until the pane shows the fixed string $1.
wait_for() {
  local deadline=$((SECONDS + 30))
  until pane | grep -q -F -e "$1"; do
    ((SECONDS < deadline)) || fail "the pane never showed: $1"
    sleep 0.1
  done
}
# Waits until the pane stays the same for half a second (a flash is over).
settle() {
  local before now deadline=$((SECONDS + 30))
  before=$(tmux_ capture-pane -t install -e -p)
  while :; do
    sleep 0.5
    now=$(tmux_ capture-pane -t install -e -p)
    [ "$now" = "$before" ] && return
    ((SECONDS < deadline)) || fail "the pane never settled"
    before=$now
  done
}
answer() {
  settle
  tmux_ send-keys -t install -l "$1"
  wait_for "$1"
  tmux_ send-keys -t install Enter
}

tmux_ -f /dev/null new-session -d -s install -x 80 -y 25 \
  "cd '$work' && env -u IVRA_CURRENT_DRIVE COMSPEC='$command' IVRA_DRIVE_C='$board' TMPDIR='$work/tmp' '$installer'; echo \"exit status \$?\"; sleep 60"
wait_for "▐▓▓▓▓▌"
settle
tmux_ send-keys -t install x
answer 'C:\PCB'
answer 'C:\PCB\GEN'
answer 'C:\PPE'

# The utility's banner over the hook screen: HELLO on row 1 in yellow on
# blue, VIDEO in white on red over the bar of row 2, the echo line on row 3.
wait_for "VIDEO"
settle
hook=$(tmux_ capture-pane -t install -e -p)
[ -n "$shots" ] && printf '%s\n' "$hook" >"$shots/dos-banner.ansi"
plain=$(pane)
[ "$(sed -n 1p <<<"$plain")" = "HELLO" ] || fail "row 1 is not the banner"
[[ $(sed -n 2p <<<"$plain") == "▄▄▄▄▄▄▄▄▄▄VIDEO▄▄▄▄▄▄▄▄▄▄▄▄▄[FâTâL WôRK?]"* ]] ||
  fail "row 2 is not the bar with VIDEO over it"
[[ $(sed -n 3p <<<"$plain") == ' ■ Runing C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe"'* ]] ||
  fail "row 3 is not the echo line"
grep -q -F -e $'\e[93m\e[44mHELLO' <<<"$hook" || fail "HELLO is not yellow on blue"
grep -q -F -e $'\e[97m\e[41mVIDEO' <<<"$hook" || fail "VIDEO is not white on red"

tmux_ send-keys -t install y
wait_for "exit status"
final=$(tmux_ capture-pane -t install -e -p)
[ -n "$shots" ] && printf '%s\n' "$final" >"$shots/dos-success.ansi"
plain=$(pane)
grep -q -F -e "îNSTâLL FîNîSHêD LûCK!" <<<"$plain" || fail "no success box"
# The utility set entry 418 once it had its key; the end read it back.
grep -q -F -e "exit status 0" <<<"$plain" || fail "the installer did not end with status 0"
grep -q -F -e "ivra-install: installed: the command ended with status 0" <<<"$plain" ||
  fail "the line does not say the PPE was installed"
[ "$(dd if="$board/PCB/GEN/PCBTEXT" bs=80 skip=418 count=1 status=none | cut -c2-17)" = '!C:\PPE\ivra.ppe' ] ||
  fail "entry 418 is not the PPE call"
# The key reached the utility, which wrote it at row 3, column 1, over the
# echo line; the redraw scrolled that row to the top.
[[ $(sed -n 1p <<<"$plain") == "y■ Runing C:\PCB\mkpcbtxt"* ]] || fail "the typed key is not on the screen"
echo "the banner over the hook screen, the key typed, entry 418 set, the success box: exit 0"
