#!/usr/bin/env bash
# The Ansible module on three demo boards on this host (ansible_connection
# local), with Debian's ansible-core: check mode reports the change and
# changes no file; the first run changes each board, the second none;
# state absent puts entry 418 back; a board with a wrong folder fails with
# its reason. Each run's recap is printed.
# Usage: ansible_test.sh BIN_FOLDER MODULE_FOLDER
# Exits 77 (skipped) when ansible-playbook is not installed.
set -euo pipefail
bin=$1 library=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v ansible-playbook >/dev/null; then
  echo "SKIPPED: ansible-playbook is not installed (scripts/setup.sh test installs ansible-core)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ivra-ansible-XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
for b in one two three wrong; do "$bin/make-demo-board" "$work/$b" "$bin/mkpcbtxt" >/dev/null; done
{
  echo "[boards]"
  for b in one two three; do echo "$b board=$work/$b"; done
  echo "[wrong]"
  echo "bad board=$work/wrong"
  echo "[all:vars]"
  echo "ansible_connection=local"
  echo "ansible_python_interpreter=$(command -v python3)"
  echo "ivra_install=$bin/ivra-install"
} >"$work/inventory"

export ANSIBLE_LIBRARY=$library ANSIBLE_HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 ANSIBLE_RETRY_FILES_ENABLED=0 LC_ALL=C.UTF-8
unset COMSPEC IVRA_CURRENT_DRIVE
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}
play() {
  local name=$1
  shift
  echo "== $name: ansible-playbook $*"
  ansible-playbook -i "$work/inventory" "$@" >"$work/log" 2>&1 || true
  cp "$work/log" "$work/last.log"
  sed -n '/PLAY RECAP/,$p' "$work/log"
}
# The recap's counts for a host: "ok=N changed=N ... failed=N".
counts() { sed -n "s/^$1 *: //p" "$work/log" | tr -s ' ' | sed 's/ *$//'; }
entry() { IVRA_DRIVE_C=$work/$1 "$bin/rdpcbtxt" 'C:\PCB\GEN\PCBTEXT' 418; }
sums() { (cd "$work" && find one two three -type f | sort | xargs md5sum); }

# The module's documentation parses, as ansible-doc shows it.
ansible-doc -M "$library" ivra_ppe >/dev/null 2>"$work/doc" || fail "ansible-doc: $(cat "$work/doc")"

before=$(sums)
play "check mode" --check --diff "$here/site.yml"
for b in one two three; do
  [[ $(counts $b) == "ok=2 changed=1 unreachable=0 failed=0 skipped=0 rescued=0 ignored=0" ]] ||
    fail "check mode on $b: $(counts $b)"
done
grep -q -F -- '+!C:\PPE\ivra.ppe' "$work/log" || fail "check mode shows no diff of entry 418"
grep -q -F -- '-Press (Enter) to continue' "$work/log" || fail "check mode's diff lacks the text before"
[[ $(sums) == "$before" ]] || fail "check mode changed a file"
grep -m 1 -A 4 -F -- '--- before' "$work/log" || true

play "first run" "$here/site.yml"
for b in one two three; do
  [[ $(counts $b) == "ok=2 changed=1 unreachable=0 failed=0 skipped=0 rescued=0 ignored=0" ]] ||
    fail "first run on $b: $(counts $b)"
  [[ $(entry $b) == '!C:\PPE\ivra.ppe' ]] || fail "first run: entry 418 of $b is $(entry $b)"
done

play "second run" "$here/site.yml"
for b in one two three; do
  [[ $(counts $b) == "ok=2 changed=0 unreachable=0 failed=0 skipped=0 rescued=0 ignored=0" ]] ||
    fail "second run on $b: $(counts $b)"
done

play "state absent" "$here/absent.yml"
for b in one two three; do
  [[ $(counts $b) == "ok=2 changed=1 unreachable=0 failed=0 skipped=0 rescued=0 ignored=0" ]] ||
    fail "state absent on $b: $(counts $b)"
  [[ $(entry $b) == 'Press (Enter) to continue' ]] || fail "absent: entry 418 of $b is $(entry $b)"
done

play "a wrong folder" "$here/wrong.yml"
[[ $(counts bad) == "ok=2 changed=0 unreachable=0 failed=0 skipped=0 rescued=0 ignored=1" ]] ||
  fail "the wrong folder: $(counts bad)"
grep -F '"msg":' "$work/log" | head -n 1

((failed == 0)) || { cat "$work/log" >&2; exit 1; }
echo "all runs as they should be"
