#!/usr/bin/env bash
# Sets up, builds and runs the client in a window against the local stand-in servers.
# Extra arguments go to the client (see README: --headless-frames, --screenshot, --config-set).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

# The store's test key pair for the desktop store stand-in, made once in the build folder.
store_key=build/store-test-key.pem
[ -f "$store_key" ] || openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$store_key" 2>/dev/null
store_public=$(openssl pkey -in "$store_key" -pubout -outform DER | base64 -w0)

# The stand-in game server: plain /game, TLS /auth and /bind with a locally made authority.
certs=build/game-server-certs
build/servers/game_server/lumatide-game-server --cert-dir "$certs" --store-public-key "$store_public" --quiet &
servers=($!)
if [ -x build/servers/download_server/lumatide-download-server ]; then
  # The stand-in download server's folder, made once: versions agreeing with the client's own package.
  [ -f build/download-root/slots/versions/version_ctrl ] ||
    build/servers/download_server/lumatide-download-pack sample --root build/download-root >/dev/null
  build/servers/download_server/lumatide-download-server --root build/download-root --quiet &
  servers+=($!)
fi
trap 'kill "${servers[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -f "$certs/ca.pem" ] && break; sleep 0.1; done

build/app/lumatide --config-set "deployment.game_ca_file=$PWD/$certs/ca.pem" \
  --config-set deployment.desktop_store=true --config-set "deployment.desktop_store_key_file=$PWD/$store_key" \
  --config-set "deployment.store_public_key=$store_public" "$@"
