#!/usr/bin/env bash
# The long soak: 10,000 spins through the machine's Spin button on the test clock against both stand-in
# programs (tests/app/playthrough/soak_test.cpp), with the stand-in's fault plan (replies held late or
# never, 500s, garbled bodies, 401, the exit message, restarts of the stand-in on its state file) and a
# lobby visit every 300 spins; the resident size, sampled in the machine at rest every 500 spins, may
# grow less than 4 MiB from spin 2,000 on and stays under 96 MiB.
# Usage: bash bench/soak.sh [build] [spins]
# The summary is printed and kept in <build>/soak-summary.txt.
set -euo pipefail
build=${1:-build}
spins=${2:-10000}
cmake --build "$build" -j 4 --target app_playthrough_tests
LUMATIDE_SOAK_SPINS=$spins LUMATIDE_SOAK_VISIT_EVERY=${LUMATIDE_SOAK_VISIT_EVERY:-300} \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  "$build/tests/app_playthrough_tests" --gtest_filter='Soak.*'
cat "$build/soak-summary.txt"
