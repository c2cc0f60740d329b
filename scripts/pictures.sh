#!/usr/bin/env bash
# Redraws the README's pictures of the installer's screens, docs/*.png, from
# scripted runs of the installer on the headless platform. Needs, besides a
# compiler and CMake, the Debian packages libpng-dev, zlib1g-dev and
# console-data (for its 8x16 font); no test library.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/pictures -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DIVRA_TESTS=OFF -DIVRA_BENCH=OFF -DIVRA_PICTURES=ON
cmake --build build/pictures --target pictures
