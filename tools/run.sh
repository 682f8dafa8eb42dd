#!/usr/bin/env bash
# Sets up, builds and runs the client in a window. Extra arguments go to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/app/lumatide "$@"
