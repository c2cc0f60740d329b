#!/usr/bin/env bash
# Makes sure the Debian packages a build needs are installed.
#   scripts/setup.sh product   the programs alone: a compiler, CMake, Ninja,
#                              nasm for ivra-command's DOS launcher
#   scripts/setup.sh test      also what the test command needs: clang, the
#                              test and benchmark libraries, the terminal
#                              library of the screen tests, mandoc for the
#                              manual pages, dpkg-dev, file and lintian for the
#                              package,
#                              libpng, zlib and the console font for the pictures,
#                              clang-format and clang-tidy for the static checks,
#                              dosbox for the DOS programs' tests, bcc (and
#                              its C library) and ethflop for DOS programs
#                              from elsewhere, python3 and ansible-core for
#                              the outcome contract's and the Ansible
#                              module's tests, ccache for the builds one
#                              after another
# As root it installs whatever is missing with apt-get, needing no terminal
# and no input. Otherwise it names the missing packages and how to install
# them, and exits with status 1.
set -euo pipefail

product=(cmake ninja-build g++ nasm)
test=("${product[@]}" clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev
      libvterm-dev pkg-config mandoc dpkg-dev file lintian tmux libpng-dev zlib1g-dev console-data
      clang-format clang-tidy dosbox bcc elks-libc ethflop python3 ansible-core ccache)

case ${1:-} in
  product) wanted=("${product[@]}") ;;
  test) wanted=("${test[@]}") ;;
  *) echo "Usage: scripts/setup.sh product|test" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "This is not a Debian-like system; install these packages or their equivalents:" >&2
  echo "  ${wanted[*]}" >&2
  exit 1
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "or run this script as root: sudo bash scripts/setup.sh $1" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq </dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
