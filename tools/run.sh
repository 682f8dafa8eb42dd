#!/usr/bin/env bash
# Sets up, builds and runs the client in a window against the local stand-in servers.
# The stand-ins listen on the ports the client's configuration names (config/lumatide.json, and the
# user's own file over it): deployment.game_port, auth_port and bind_port, and the port of
# CONFIG_VERSION_URL for the download server. The game stand-in starts with the local-play fixture
# and keeps its state in build/game-server-state.json (or $LUMATIDE_RUN_STATE), so a later run goes on
# with the same player.
# Extra arguments go to the client (see README: --headless-frames, --screenshot, --config-set).
set -euo pipefail
cd "$(dirname "$0")/.."
stage() { echo "run: $*"; }

stage "setup"
bash tools/setup.sh
stage "build: the client, the stand-in servers, the packing tool and the placeholder art"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lumatide lumatide-game-server lumatide-download-server \
  lumatide-download-pack placeholder_art

work=$(mktemp -d)  # this run's port files, fixture and the stand-ins' error lines
servers=()
# Closing the window, an error or a signal ends the run; every way out stops both stand-ins.
stop_servers() {
  [ ${#servers[@]} -eq 0 ] || { kill "${servers[@]}" 2>/dev/null; wait "${servers[@]}" 2>/dev/null; } || true
  rm -rf "$work"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM HUP

# The ports the client will use: the installed configuration with the user's file over it. A port
# in use stops the run with one line, before anything starts.
read -r game_port auth_port bind_port download_port < <(python3 - <<'PY'
import json, os, urllib.parse
config = json.load(open("config/lumatide.json"))
home = os.environ.get("XDG_CONFIG_HOME") or os.path.expanduser("~/.config")
try:
    user = json.load(open(os.path.join(home, "lumatide", "lumatide.json")))
except (OSError, ValueError):
    user = {}
def value(section, key):
    mine = user.get(section, {}) if isinstance(user.get(section), dict) else {}
    return mine.get(key, config[section][key])
url = urllib.parse.urlsplit(value("config_common", "CONFIG_VERSION_URL"))
print(value("deployment", "game_port"), value("deployment", "auth_port"), value("deployment", "bind_port"),
      url.port or 80)
PY
)
for named in "deployment.game_port=$game_port" "deployment.auth_port=$auth_port" "deployment.bind_port=$bind_port" \
  "the port of config_common.CONFIG_VERSION_URL=$download_port"; do
  port=${named##*=}
  # As the stand-ins bind: SO_REUSEADDR, so only a listener counts, not the last run's closed connections.
  if ! python3 -c 'import socket as n,sys; s=n.socket(); s.setsockopt(n.SOL_SOCKET, n.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null; then
    echo "run: port $port (${named%=*}) is in use; stop what holds it, or set another in your lumatide.json" >&2
    exit 1
  fi
done
bind_flag=()
[ "$bind_port" = "$auth_port" ] || bind_flag=(--bind-port "$bind_port")
slots="http://127.0.0.1:$download_port/slots"

# up NAME PID PORT_FILE: waits until the stand-in has written its port file; stops the run with one
# line (the stand-in's own reason) when it exits or stays silent.
up() {
  for _ in $(seq 100); do
    [ -s "$3" ] && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  echo "run: the stand-in $1 did not come up: $(tail -n 1 "$work/$1.err" 2>/dev/null || echo 'no reason given')" >&2
  exit 1
}
field() { sed -n "s/.*\"$1\": *\"\{0,1\}\([^\",}]*\)\"\{0,1\}.*/\1/p" "$2"; }

# The store's test key pair for the desktop store stand-in, made once in the build folder.
store_key=build/store-test-key.pem
[ -f "$store_key" ] || openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$store_key" 2>/dev/null
store_public=$(openssl pkey -in "$store_key" -pubout -outform DER | base64 -w0)

# The stand-in game server: plain /game, TLS /auth and /bind with a locally made authority; it plays
# the machines of the client's tables and payline files.
# Standing rule: the first bonus-readiness reply brings a notice of another player's win in 1002.
notice_rule='{"command":"misbehave","kind":"multi","msgname":"query_lottery_info_c2s","count":1,"messages":[{"msgid":67,"msgname":"notify_user_msg_s2c","msg":"{\"effect\":\"user\",\"name\":\"Marina\",\"type\":\"big win\",\"coin\":250000,\"theme_id\":1002,\"rpt_cnt\":2,\"deviceid\":\"stand-in-neighbour\"}"}]}'
# The local-play fixture (the desktop identity's player, the friends, the lively spins) is run at the
# first start only; delete build/game-server-state.json to begin again from it.
for fixture in local_play friends; do
  sed "s|@SLOTS@|$slots|g" "servers/game_server/fixtures/$fixture.json" >"$work/$fixture.json"
done
build/servers/game_server/lumatide-game-server --game-port "$game_port" --auth-port "$auth_port" "${bind_flag[@]}" \
  --cert-dir build/game-server-certs --data-dir assets/data --themes-dir assets/themes \
  --store-public-key "$store_public" --misbehave "$notice_rule" --first-chest-seconds 3600 \
  --fixture "$work/local_play.json" --state "${LUMATIDE_RUN_STATE:-build/game-server-state.json}" \
  --port-file "$work/game-ports" --quiet 2>"$work/game-server.err" &
servers+=($!)
# The stand-in download server's folder, made once: versions agreeing with the client's own package.
[ -f build/download-root/slots/versions/version_ctrl ] ||
  build/servers/download_server/lumatide-download-pack sample --root build/download-root >/dev/null
# Every machine's placeholder package, packed again at each run and announced in the theme list.
for package in build/assets-generated/themes/*/; do
  build/servers/download_server/lumatide-download-pack theme --root build/download-root \
    --id "$(basename "$package")" --version 1.0.0 --from "$package" --list 1 >/dev/null
done
# Machine 1001 ships with the client at 1.0.0; a newer package is announced, so its tile offers the update.
build/servers/download_server/lumatide-download-pack theme --root build/download-root \
  --id 1001 --version 1.0.1 --from build/assets-generated/themes/1001/ --list 1 >/dev/null
build/servers/download_server/lumatide-download-server --root build/download-root --port "$download_port" \
  --port-file "$work/download-port" --quiet 2>"$work/download-server.err" &
servers+=($!)
up game-server "${servers[0]}" "$work/game-ports"
up download-server "${servers[1]}" "$work/download-port"
stage "servers up: game $(field game "$work/game-ports"), auth $(field auth "$work/game-ports"), download $slots/"

# The fixture's dozen friends' pictures on the download server.
mkdir -p build/download-root/slots/photo_cache
for n in $(seq -w 1 12); do
  cp build/assets-generated/ui/friends/friend_sample.png "build/download-root/slots/photo_cache/friend$n.png"
done

stage "client starting"
# The ports and addresses are the configuration's own; the client is handed only the authority.
build/app/lumatide \
  --config-set "deployment.game_ca_file=$(field authority "$work/game-ports")" \
  --config-set deployment.desktop_store=true --config-set "deployment.desktop_store_key_file=$PWD/$store_key" \
  --config-set "deployment.store_public_key=$store_public" \
  "$@" &
client=$!
servers+=("$client")  # a signal stops the client too
wait "$client"
