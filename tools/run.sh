#!/usr/bin/env bash
# Sets up, builds and runs the client in a window against the local stand-in servers.
# Extra arguments go to the client (see README: --headless-frames, --screenshot, --config-set).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

# The stand-in game server: plain /game, TLS /auth and /bind with a locally made authority; it plays
# the machines of the client's tables and payline files.
certs=build/game-server-certs
# Standing rule: the first bonus-readiness reply brings a notice of another player's win in 1002.
notice_rule='{"command":"misbehave","kind":"multi","msgname":"query_lottery_info_c2s","count":1,"messages":[{"msgid":67,"msgname":"notify_user_msg_s2c","msg":"{\"effect\":\"user\",\"name\":\"Marina\",\"type\":\"big win\",\"coin\":250000,\"theme_id\":1002,\"rpt_cnt\":2,\"deviceid\":\"stand-in-neighbour\"}"}]}'
build/servers/game_server/lumatide-game-server --cert-dir "$certs" --data-dir assets/data --themes-dir assets/themes --quiet --misbehave "$notice_rule" &
servers=($!)
if [ -x build/servers/download_server/lumatide-download-server ]; then
  # The stand-in download server's folder, made once: versions agreeing with the client's own package.
  [ -f build/download-root/slots/versions/version_ctrl ] ||
    build/servers/download_server/lumatide-download-pack sample --root build/download-root >/dev/null
  # Every machine's placeholder package, packed again at each run and announced in the theme list.
  for package in build/assets-generated/themes/*/; do
    build/servers/download_server/lumatide-download-pack theme --root build/download-root \
      --id "$(basename "$package")" --version 1.0.0 --from "$package" --list 1 >/dev/null
  done
  build/servers/download_server/lumatide-download-server --root build/download-root --quiet &
  servers+=($!)
fi
trap 'kill "${servers[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -f "$certs/ca.pem" ] && break; sleep 0.1; done

build/app/lumatide --config-set "deployment.game_ca_file=$PWD/$certs/ca.pem" "$@"
