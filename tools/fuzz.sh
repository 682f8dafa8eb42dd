#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-19 and runs each for a short while from its seed corpus.
# Usage: tools/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 \
  -DCMAKE_CXX_COMPILER=clang++-19 -DLUMATIDE_FUZZ=ON -DLUMATIDE_FUZZ_ONLY=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target reply_decoder_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/reply_decoder/* "$work/"
build-fuzz/fuzz/reply_decoder_fuzz -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" 2>&1 | tail -n 12
echo "fuzz: reply_decoder ran ${seconds}s with no crash"
