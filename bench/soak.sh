#!/usr/bin/env bash
# The long soak: 10,000 spins through the machine's Spin button on the test clock against both stand-in
# programs (tests/app/playthrough/soak_test.cpp). Usage: bash bench/soak.sh [build] [spins]
# The summary is printed and kept in <build>/soak-summary.txt.
set -euo pipefail
build=${1:-build}
spins=${2:-10000}
cmake --build "$build" -j 4 --target app_playthrough_tests
LUMATIDE_SOAK_SPINS=$spins LUMATIDE_SOAK_VISIT_EVERY=${LUMATIDE_SOAK_VISIT_EVERY:-300} \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  "$build/tests/app_playthrough_tests" --gtest_also_run_disabled_tests --gtest_filter='Soak.*'
cat "$build/soak-summary.txt"
