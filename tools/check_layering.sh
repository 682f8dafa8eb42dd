#!/usr/bin/env bash
# Fails when a layer includes what it must not reach:
#   engine/       includes only engine/ (and system or library headers);
#   app/          never includes servers/; app/network/ never includes app/world/module/;
#   servers/      never includes app/ or engine/ (the stand-ins link neither);
# and no source reaches a folder above its own with "../".
# Usage: check_layering.sh [source root]   (default: the repository holding this script)
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

status=0
# Prints the offending lines of the files under $1 whose include path matches the pattern $2.
forbid() {
    local dir="$1" pattern="$2" why="$3" hits
    [ -d "$dir" ] || return 0
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" "$dir")
    if [ -n "$hits" ]; then
        printf '%s\n' "$hits" | sed "s|\$|    <- $why|"
        status=1
    fi
}

forbid engine '[^">]*\.\./|app/|servers/|tests/|bench/|fuzz/|tools/' "engine/ includes only engine/"
forbid app '[^">]*\.\./|servers/|tests/|bench/' "app/ must not include servers/ or tests/"
forbid app/network 'app/world/module/' "app/network/ uses its own interfaces, not the feature modules"
forbid servers '[^">]*\.\./|app/|engine/' "servers/ links neither app/ nor engine/"

if [ "$status" -eq 0 ]; then echo "layering: every include stays in its layer"; fi
exit "$status"
