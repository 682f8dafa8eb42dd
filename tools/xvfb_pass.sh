#!/usr/bin/env bash
# One pass of the play-through's stations 2 to 5 with the client program in a real window: a private
# Xvfb display, tools/run.sh on a fresh stand-in state and writable folder, and xdotool clicks where a
# player at 1024 × 768 would click. Each station is checked through the game stand-in's records and
# ledger, and leaves a capture in build/screenshots/playthrough/xvfb-NN-name.png beside the headless
# ones. Stops with one line naming the station that did not come.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/screenshots/playthrough
mkdir -p "$out"
work=$(mktemp -d)
pids=()
finish() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

LUMATIDE_RUN_STATE="$work/game-server-state.json" bash tools/run.sh --frame-size 1024x768 \
  --config-set "deployment.writable_path=$work/writable/" >"$work/run.log" 2>&1 &
pids+=($!)

fail() {
  echo "xvfb pass: $*" >&2
  tail -n 5 "$work/run.log" >&2
  exit 1
}
control_url=
port=
# Waits for the stand-ins (the run prints their addresses) and the login window.
for _ in $(seq 1200); do
  port=$(sed -n 's|.*servers up: game \([0-9]*\),.*|\1|p' "$work/run.log")
  [ -n "$port" ] && control_url="http://127.0.0.1:$port/__control"
  [ -n "$control_url" ] && grep -q "LoginWnd: onEnter" "$work/run.log" && break
  kill -0 "${pids[1]}" 2>/dev/null || fail "tools/run.sh ended before the login window"
  sleep 0.5
done
[ -n "$control_url" ] || fail "the stand-ins did not come up"

control() { curl -sf -X POST --data-binary "$1" "$control_url"; }
# count NAME: how many requests of that message the stand-in has seen.
count() {
  control '{"command":"records"}' |
    python3 -c 'import json,sys; r=json.load(sys.stdin); print(sum(1 for q in r["requests"] if q.get("msgname")==sys.argv[1]))' "$1"
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
shot() { import -window root "$out/xvfb-$1.png"; }
credits() {  # credits CAUSE: ledger entries of that cause
  control '{"command":"ledger"}' |
    python3 -c 'import json,sys; e=json.load(sys.stdin)["entries"]; print(sum(1 for x in e if x.get("cause")==sys.argv[1]))' "$1"
}

# retry CHECK X Y TRIES STATION WHAT: clicks (X, Y) until CHECK holds, waiting 3 s after each click,
# so a slow frame or download only costs time.
retry() {
  for _ in $(seq "$4"); do
    eval "$1" && return 0
    click "$2" "$3" 3
  done
  eval "$1" || fail "station $5: $6"
}
seen() { [ "$(count "$1")" -ge "$2" ]; }
logged() { grep -q "$1" "$work/run.log"; }
credited() { [ "$(credits "$1")" -ge 1 ]; }

# 2. Social login: Connect binds the desktop identity, whose saved game (the fixture's player) loads.
sleep 2
retry "seen platform_bind_c2s 1" 512 488 10 2 "Connect sent no bind"
retry "seen user_enter_lobby_c2s 1" 401 518 10 2 "Load did not reach the lobby"
sleep 3
shot 02-signed-in

# 3. The lobby: the deal button's countdown opens the sale offer, a touch outside closes it; the wheel
# button opens the wheel, SPIN plays it and Collect credits it.
sleep 2
click 585 37 2
shot 03-sale
click 1010 760 2
click 631 37 3
retry "seen play_lottery_c2s 1" 349 337 5 3 "the wheel's SPIN sent nothing"
sleep 6
shot 03-wheel
# The wheel pays when it stops; Collect closes it. A second click, should the first come while the
# wheel still turns, lands on the lobby's empty floor.
retry "logged 'ActivityDailyWnd: credited'" 831 657 10 3 "the wheel never stopped"
click 831 657 3
credited daily-wheel || fail "station 3: the stand-in's ledger has no wheel credit"

# 4. Machine 1002: the first tap downloads its package under the ring, a later one enters it.
click 460 380 1
shot 04-ring
sleep 4
retry "seen user_enter_theme_c2s 1" 460 380 20 4 "the machine was not entered"
sleep 6
shot 04-machine

# 5. Spins: the stand-in's plain mode for these, so no result popup waits for a tap.
control '{"command":"machine","mode":"plain"}' >/dev/null
# A press that comes while the entry's last requests still cover the screen is tried again.
for n in 1 2 3; do
  retry "seen user_theme_spin_c2s $n" 880 712 10 5 "Spin sent nothing"
  sleep 7
done
shot 05-spins

# The balance the stand-in holds is the ledger's sum for the player.
control '{"command":"ledger"}' | python3 -c '
import json, sys
entries = json.load(sys.stdin)["entries"]
spins = [e for e in entries if str(e.get("cause", "")).startswith("spin")]
print(f"xvfb pass: stations 2 to 5 done; {len(entries)} ledger entries, {len(spins)} of spins")'
