#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# One compile job per core, but no more than about 2 GiB of free memory each: a sanitizer build of a
# test program with its precompiled header needs over 1 GiB, and the kernel kills compilers beyond that.
jobs=$(nproc)
mem_jobs=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / (2 * 1024 * 1024) ))
[ "$mem_jobs" -lt 1 ] && mem_jobs=1
[ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
echo "test: $jobs build jobs"

run_build() {  # dir, extra cmake flags...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

# The test programs carry line tables only: enough for failures and sanitizer reports.
run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMATIDE_TEST_LINE_TABLES=ON
# One pass of the play-through's first stations with the client program in a real window under Xvfb.
bash tools/xvfb_pass.sh
# Leaks inside system libraries that SDL loads when a display is present are not ours.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMATIDE_SANITIZE=ON -DLUMATIDE_BENCHMARKS=OFF \
  -DLUMATIDE_TEST_LINE_TABLES=ON

# A short run of each fuzz target from its seed corpus.
bash tools/fuzz.sh 30
