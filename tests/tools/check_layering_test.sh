#!/usr/bin/env bash
# The layering check passes on a clean tree and fails on each kind of planted include.
# Usage: check_layering_test.sh path/to/check_layering.sh
set -u
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

reset_tree() {
    rm -rf "$tree"/*
    mkdir -p "$tree/engine/core" "$tree/app/network" "$tree/app/world/module/dialog" "$tree/servers/game_server"
    printf '#include "engine/core/node.h"\n#include <string>\n' > "$tree/engine/core/scene.cpp"
    printf '#include "app/world/manager/SchedulerManager.h"\n#include "engine/core/node.h"\n' > "$tree/app/network/Client.cpp"
    printf '#include "app/network/Client.h"\n' > "$tree/app/world/module/dialog/Dialog.cpp"
    printf '#include "lib/ledger.h"\n#include <httplib.h>\n' > "$tree/servers/game_server/main.cpp"
}

expect() {
    local want="$1" what="$2"
    bash "$check" "$tree" > "$tree.out" 2>&1
    local got=$?
    if { [ "$want" = pass ] && [ "$got" -ne 0 ]; } || { [ "$want" = fail ] && [ "$got" -eq 0 ]; }; then
        echo "FAIL: expected $want for $what"; cat "$tree.out"; failures=$((failures + 1))
    fi
    rm -f "$tree.out"
}

reset_tree; expect pass "a clean tree"
# file, planted line
while IFS='|' read -r file line; do
    reset_tree
    printf '%s\n' "$line" >> "$tree/$file"
    expect fail "$file: $line"
done <<'CASES'
engine/core/scene.cpp|#include "app/Global.h"
engine/core/scene.cpp|#include <servers/game_server/lib/ledger.h>
engine/core/scene.cpp|#include "../../app/Global.h"
engine/core/scene.cpp|  #  include "tests/support/engine_fixture.h"
app/network/Client.cpp|#include "servers/game_server/lib/ledger.h"
app/network/Client.cpp|#include "app/world/module/dialog/DialogManager.h"
servers/game_server/main.cpp|#include "app/network/HttpClient.h"
servers/game_server/main.cpp|#include "engine/base/log.h"
CASES

[ "$failures" -eq 0 ] && echo "layering check: every planted include was caught"
exit "$failures"
