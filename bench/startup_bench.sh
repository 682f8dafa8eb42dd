#!/usr/bin/env bash
# Times the way from start to the lobby scene against the local stand-in servers, from the client's
# own log lines, each stamped with the wall clock as it arrives:
#   entry screen   the entry window's first line (its first frame)
#   update check   the hot update's closing event
#   login window   the login window's first line
#   lobby scene    the switch to the lobby scene
# Goals: the entry screen within 400 ms of start; the lobby no later than the protocol's own
# one-second ticks impose, plus 0.5 s.
#
# usage: bash bench/startup_bench.sh [build folder (build)] [frames to run (600)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-600}
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

wait_for() {  # a file that a server writes once it listens
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  echo "startup_bench: $1 did not appear" >&2
  exit 1
}

"$build/servers/download_server/lumatide-download-pack" sample --root "$work/root" >/dev/null
"$build/servers/download_server/lumatide-download-server" --root "$work/root" --port 0 --port-file "$work/download-port" --quiet >/dev/null &
pids+=($!)
overrides=()
if [ -x "$build/servers/game_server/lumatide-game-server" ]; then
  "$build/servers/game_server/lumatide-game-server" --game-port 0 --auth-port 0 --cert-dir "$work/certs" \
    --port-file "$work/game-ports" --quiet >/dev/null &
  pids+=($!)
  wait_for "$work/game-ports"
  field() { sed -n "s/.*\"$1\": *\"\{0,1\}\([^\",}]*\)\"\{0,1\}.*/\1/p" "$work/game-ports"; }
  overrides+=(--config-set "deployment.game_port=$(field game)" --config-set "deployment.auth_port=$(field auth)"
              --config-set "deployment.bind_port=$(field bind)" --config-set "deployment.game_ca_file=$(field authority)")
fi
wait_for "$work/download-port"
base="http://127.0.0.1:$(cat "$work/download-port")/slots"
overrides+=(--config-set "config_common.CONFIG_VERSION_URL=$base/versions/"
            --config-set "config_common.CONFIG_PATCHES_URL=$base/patches/"
            --config-set "config_common.CONFIG_THEME_VERSION_URL=$base/themes/"
            --config-set "deployment.writable_path=$work/writable/"
            --config-set "deployment.log_level=debug")

start=$EPOCHREALTIME
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/app/lumatide" --headless-frames "$frames" "${overrides[@]}" 2>&1 |
  while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done >"$work/log"

since() {  # milliseconds from start to the first log line holding the text, or "-"
  awk -v start="$start" -v text="$1" 'index($0, text) { printf "%d", ($1 - start) * 1000; found = 1; exit }
                                      END { if (!found) printf "-" }' "$work/log"
}
printf '%-16s %8s\n' "milestone" "ms"
printf '%-16s %8s\n' "entry screen" "$(since 'EnterGameWnd:')"
printf '%-16s %8s\n' "update check" "$(since 'update: event')"
printf '%-16s %8s\n' "login window" "$(since 'LoginWnd')"
printf '%-16s %8s\n' "lobby scene" "$(since 'switch to MainScene')"
echo "goals: entry screen <= 400 ms; lobby <= the protocol's one-second ticks + 500 ms"
