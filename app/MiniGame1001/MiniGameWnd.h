#pragma once
// The bonus game of machine 1001, a pick game with fish: stage 1 picks one of three fish (the number of
// catches), stage 2 catches swimming fish one tap at a time, stage 3 picks one of four cards (another
// turn or the end). The server decided everything in the gameinfo; each choice is reported and the game
// moves on when the server acknowledges it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/module/game/GameWindows.h"

class MiniGameWnd : public MiniGameWndBase {
public:
    static constexpr const char* kLayout = "ui/Game/mini_game.csb";
    static constexpr float kHopSeconds = 1.0f;
    static constexpr float kPickFade = 1.0f;
    static constexpr float kCatchShow = 0.8f;
    static constexpr float kCardFade = 2.0f;

    // The window for a gameinfo text, or none (logged) when the text is no gameinfo this game can play
    // through: not JSON, no turn record under its serial, a record lacking what its stages read, or no
    // total at its end.
    static std::shared_ptr<MiniGameWnd> create(const std::string& gameinfo);
    // Why the turn record cannot be played from its stage on, or none.
    static std::optional<std::string> checkTurn(const nlohmann::json& turn);
    // Why the gameinfo cannot be played, or none.
    static std::optional<std::string> checkGameinfo(const nlohmann::json& info);

    explicit MiniGameWnd(nlohmann::json info);
    void init() override;
    void onSuccess() override;
    void onCloseWnd() override;

    // ---- the player's moves (the touch handlers call them) ----
    void pickFish(int position);
    void askCatch();
    void pickCard(int position);

    // ---- state ----
    int gameid = 0;
    nlohmann::json gameinfo;
    int gameSerial = 0;
    nlohmann::json gameCur;
    int stepCur = 1;
    std::int64_t total = 0;
    int pick = 0;
    int direc = 1;
    bool onCollectClick = false;
    bool reportOut = false;  // a choice awaits its acknowledgement

    int catches() const;

private:
    void showStep(int step);
    void enterCatch();
    void placeFish();
    void hop();
    void makeCatch();
    void report(std::int64_t value);
    void playClick(const engine::NodePtr& on, float scale);
    void setTouch(const char* name, bool enabled);
    engine::NodePtr find(std::string_view name) const;
    bool swimming_ = false;
};
