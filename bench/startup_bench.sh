#!/usr/bin/env bash
# Times the guest road from start to the lobby scene against the local stand-in servers, in a real
# window on a private Xvfb display (its frames are paced like a player's), from the client's own log
# lines, each stamped with the wall clock as it arrives:
#   entry screen   the entry window's first line (its first frame)
#   update check   the hot update's closing event
#   login window   the login window's first line
#   device login   the game server's answer to the device login: the window offers its buttons
#   guest tap      the script's tap on the "later" button (xdotool), from the device login on
#   lobby scene    the switch to the lobby scene
# Goals: the entry screen within 400 ms of start; the lobby no later than the protocol's own
# one-second ticks impose after the tap, plus 0.5 s.
#
# usage: bash bench/startup_bench.sh [build folder (build)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "startup_bench: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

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

# A display of its own: the first free number, which Xvfb writes once it listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for "$work/display"
export DISPLAY=":$(cat "$work/display")"

width=1024 height=768
start=$EPOCHREALTIME
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$build/app/lumatide" --frame-size "${width}x${height}" "${overrides[@]}" \
  > >(while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done >"$work/log") 2>&1 &
client=$!
pids+=($client)

await() {  # waits up to 20 s for a log line holding the text
  for _ in $(seq 400); do grep -qF "$1" "$work/log" 2>/dev/null && return 0; sleep 0.05; done
  echo "startup_bench: no \"$1\" within 20 s; the log is:" >&2
  cat "$work/log" >&2
  exit 1
}
await 'device login succeeded'
# The "later" button: design point (1024, 360) of the login layout, centred on the 1536-high design
# screen that fills the window's height.
tap_x=$((width / 2)) tap_y=$((height - 360 * height / 1536))
window=$(xdotool search --sync --onlyvisible --pid "$client" | head -1)
# The buttons show on the frame after the answer; a tap that came too early is made again.
tap=""
for _ in 1 2 3 4 5; do
  sleep 0.1
  tap=$EPOCHREALTIME
  xdotool mousemove --window "$window" "$tap_x" "$tap_y" click 1
  for _ in $(seq 60); do grep -qF 'switch to MainScene' "$work/log" && break 2; sleep 0.05; done
done
await 'switch to MainScene'
kill "$client" 2>/dev/null || true

since() {  # milliseconds from start to the first log line holding the text, or "-"
  awk -v start="$start" -v text="$1" 'index($0, text) { printf "%d", ($1 - start) * 1000; found = 1; exit }
                                      END { if (!found) printf "-" }' "$work/log"
}
lobby=$(since 'switch to MainScene')
tap_ms=$(awk -v start="$start" -v t="$tap" 'BEGIN { printf "%d", (t - start) * 1000 }')
printf '%-16s %8s\n' "milestone" "ms"
printf '%-16s %8s\n' "entry screen" "$(since 'EnterGameWnd')"
printf '%-16s %8s\n' "update check" "$(since 'update: event')"
printf '%-16s %8s\n' "login window" "$(since 'LoginWnd')"
printf '%-16s %8s\n' "device login" "$(since 'device login succeeded')"
printf '%-16s %8s\n' "guest tap" "$tap_ms"
printf '%-16s %8s\n' "lobby scene" "$lobby"
printf '%-16s %8s\n' "lobby after tap" "$((lobby - tap_ms))"
echo "goals: entry screen <= 400 ms; lobby <= the protocol's one-second ticks after the tap + 500 ms"
