#pragma once
// The hand-over record given to the loading scene and passed on by the loading screen to the game
// scene or the lobby scene.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

struct SceneParams {
    // Where the player comes from: the lobby window's name on the way to a machine, the machine
    // window's name on the way to the lobby.
    std::string wnd_name;
    // To a machine: the machine (theme) id, and the machine state of the enter-machine reply.
    std::optional<int> tag;
    nlohmann::json themeinfo;
    // To the lobby: a machine to download and enter on arrival, the card album, the tournament lobby.
    std::optional<int> themeid;
    bool enterCard = false;
    bool enterTournament = false;
    // Written by the machine while it runs: the bonus game last asked for, the total of the bonus
    // result popup, and the level of the open level-up popup.
    std::optional<int> minigameid;
    std::int64_t minigame_total = 0;
    int level = 0;
    // To a machine: the race it is played in (id, time, count, gold, ranks); none until a caller sets it.
    std::optional<nlohmann::json> tournamentinfo;
};

// What a scene is built with: nothing, a hand-over record, or (the lobby after sign-in) the role-info
// record of the lobby-entry reply.
using SceneData = std::variant<std::monostate, SceneParams, nlohmann::json>;
