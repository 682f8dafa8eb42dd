#pragma once
// The bonus game's intro and result popups, the table of the bonus modules compiled into this client
// (machine id to the factory of its bonus window), and what the pick games share: the reading of a
// gameinfo's numbers, the report of a choice and the give-up road.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/module/game/GameWindows.h"

namespace mini_game {

using Factory = std::function<std::shared_ptr<MiniGameWndBase>(const std::string& gameinfo)>;
// The compiled-in bonus modules: one row per machine that has one.
const std::map<int, Factory>& modules();
// A whole number of a record (an integer or a float without a fraction), or none.
std::optional<std::int64_t> whole(const nlohmann::json& record, const char* key);
// bet x times x score of a gameinfo, or none (with the reason) when a factor is missing, negative or
// the product does not fit a 64-bit amount.
std::optional<std::int64_t> endTotal(const nlohmann::json& gameinfo, std::string* why = nullptr);
// The game id of the bonus game in play (the scene record's minigameid), 0 without one.
int currentGameId();
// Sends the choice: play_mini_game_c2s with the game id and the operate record as JSON text.
void reportChoice(int gameid, int gameSerial, int step, std::int64_t stepValue);
// Where play cannot go on: closes the bonus window and hands back to the machine window with no
// window name (no total), with a log line.
void giveUp(const std::string& why);
// Installs the bonus windows' factories where none is installed.
void install();

}  // namespace mini_game

// The intro over the bonus window; "Button_start" closes it.
class MiniGameStart : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Game/mini_game_start.csb";
    void init() override;
    void onCloseWnd();
};

// The bonus result: bet x times x score, shown, stored as the scene record's minigame_total and handed
// to the machine window by the controller's close.
class MiniGameEnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Game/mini_game_end.csb";
    explicit MiniGameEnd(nlohmann::json record) : record_(std::move(record)) {}
    void init() override;
    void onCloseWnd();
    std::int64_t total = 0;

private:
    nlohmann::json record_;
};

namespace mini_game {
// The dim layer's two bands "theme_mini_bg.png" in "Node_bg_1" (to its left) and "Node_bg_2" (mirrored,
// to its right), when the layout has them.
void placeBands(BaseWnd& wnd);
}  // namespace mini_game
