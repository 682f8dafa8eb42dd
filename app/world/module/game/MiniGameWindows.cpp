/*
 * Supplies the bonus game's windows and the helpers its modules share. install() registers the
 * factories, which find the game module by machine id and build the start and end popups. The end
 * popup recomputes its total as bet x times x score from the game's record and stores it in the
 * game data. Its factory refuses a record without a valid total, and the popup relies on that
 * check when it prints the factors. A game that cannot go on leaves through giveUp, which hands
 * control back to the machine window.
 */
#include "app/world/module/game/MiniGameWindows.h"

#include <cmath>
#include <limits>

#include "app/Global.h"
#include "app/MiniGame1001/MiniGameWnd.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/world/module/game/GameEvents.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GamePopups.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/text.h"

using nlohmann::json;

namespace {
constexpr const char* kThemeSheet = "ui/csdResources/game_theme/game_theme.plist";
constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";

GameManager* gameManager() { return dynamic_cast<GameManager*>(global().gameMgr.get()); }
}  // namespace

namespace mini_game {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A machine without a row gets no bonus game.
const std::map<int, Factory>& modules() {
    static const std::map<int, Factory> table = {
        {1001, [](const std::string& gameinfo) { return MiniGameWnd::create(gameinfo); }},
    };
    return table;
}

std::optional<std::int64_t> whole(const json& record, const char* key) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // A larger unsigned number would turn negative in the signed conversion below.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // Below 9.0e15 a double still holds each whole number exactly. The finite test also keeps
        // the cast defined.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// The reason is written only on failure, and why may be null. Bet 50, times 2 and score 30 give
// 3000.
std::optional<std::int64_t> endTotal(const json& gameinfo, std::string* why) {
    auto bet = whole(gameinfo, "bet"), times = whole(gameinfo, "times"), score = whole(gameinfo, "score");
    if (!bet || !times || !score) {
        if (why) *why = "bet, times or score is missing or not a whole number";
        return std::nullopt;
    }
    auto total = game_events::product(*bet, *times, *score);
    if (!total && why) *why = "bet x times x score is negative or does not fit a 64-bit amount";
    return total;
}

// 0 stands for no bonus game, whether the manager, its data or the id is absent.
int currentGameId() {
    GameManager* mgr = gameManager();
    return mgr && mgr->data && mgr->data->minigameid ? *mgr->data->minigameid : 0;
}

// operate goes out as JSON text inside the message, not as a nested object. Without a manager
// nothing is sent.
void reportChoice(int gameid, int gameSerial, int step, std::int64_t stepValue) {
    const json operate = {{"gameSerial", gameSerial}, {"step", step}, {"stepValue", stepValue}};
    if (GameManager* mgr = gameManager()) mgr->send_play_mini_game_c2s({{"gameid", gameid}, {"operate", operate.dump()}});
}

// The window is hidden before the machine resumes. The empty name credits nothing and leaves the
// machine's gameid as it is, since just the end popup's branch clears it.
void giveUp(const std::string& why) {
    engine::logWarning("MiniGameWnd: " + why + "; the bonus game closes and the machine goes on");
    game_popups::hideByName(WND_NAME::MINIGAME_WND);
    if (GameManager* mgr = gameManager())
        if (auto machine = mgr->gameWnd()) machine->eventCallback(std::nullopt, std::any());
}

// Each band is half the visible width and hangs by its right edge on its holder: 640 on a 1280
// wide view. A missing holder or sprite frame ends the work without an error.
void placeBands(BaseWnd& wnd) {
    const float half = engine::Director::instance().getVisibleSize().width / 2;
    for (const char* name : {"Node_bg_1", "Node_bg_2"}) {
        auto holder = game_popups::control(wnd, name);
        if (!holder) return;  // the second band only with the first
        auto band = engine::NineSliceSprite::createWithSpriteFrameName("theme_mini_bg.png");
        if (!band) return;
        band->setContentSize({half, band->getContentSize().height});
        const bool second = std::string_view(name) == "Node_bg_2";
        band->setAnchorPoint({1.0f, 0.5f});
        if (second) band->setScale(-1, 1);  // mirrored, so it reaches to the right
        holder->addChild(band);
    }
}

// Fills only the factories that are still empty, so one set earlier is kept and a second call
// changes nothing.
void install() {
    GameWindowFactories& f = gameWindowFactories();
    if (!f.miniGame)
        f.miniGame = [](int machineId, const std::string& gameinfo) -> std::shared_ptr<MiniGameWndBase> {
            auto row = modules().find(machineId);
            if (row == modules().end()) {
                engine::logWarning("GameManager: machine " + std::to_string(machineId) +
                                   " has no bonus module in this client; no bonus game opens");
                return nullptr;
            }
            return row->second(gameinfo);
        };
    if (!f.miniGameStart) f.miniGameStart = []() -> std::shared_ptr<BaseWnd> { return engine::Node::create<MiniGameStart>(); };
    if (!f.miniGameEnd)
        f.miniGameEnd = [](const std::any& record) -> std::shared_ptr<BaseWnd> {
            const auto* r = std::any_cast<json>(&record);
            // MiniGameEnd depends on this test: a record that passes has all three factors as
            // whole numbers.
            if (!r || !endTotal(*r)) {
                engine::logWarning("MiniGameEnd: opened without a gameinfo that gives a total; nothing opens");
                return nullptr;
            }
            return engine::Node::create<MiniGameEnd>(*r);
        };
}

}  // namespace mini_game

// The sheet is loaded before the layout and the bands are built, so its frames are in the cache by
// then. If the layout fails, the touch handling is still added, but no bands or button.
void MiniGameStart::init() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kThemeSheet);
    BaseWnd::PlayMusic(FREE_GAME_SOUND);
    const bool built = game_popups::buildPopup(*this, kLayout, "MiniGameStart");
    BaseWnd::addTouchEvent();
    if (!built) return;
    mini_game::placeBands(*this);
    game_popups::onRelease(*this, "Button_start", [this] { onCloseWnd(); });
}

void MiniGameStart::onCloseWnd() { game_popups::hideByName(WND_NAME::MINIGAME_START_WND); }

void MiniGameEnd::init() {
    BaseWnd::PlayMusic(GAMEOVER_SOUND);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kNumberSheet);
    total = mini_game::endTotal(record_).value_or(0);
    // Stored before the layout is built, so the total is known even when the popup cannot be
    // shown.
    if (GameManager* mgr = gameManager(); mgr && mgr->data) mgr->data->minigame_total = total;
    const bool built = game_popups::buildPopup(*this, kLayout, "MiniGameEnd");
    BaseWnd::addTouchEvent();
    if (!built) return;
    mini_game::placeBands(*this);
    game_popups::wireShare(*this, "Button_back", 4, {game_popups::machineName()}, [this] { onCloseWnd(); });
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(game_popups::control(*this, "Text_win")))
        text->setString(std::to_string(total));
    if (auto node = game_popups::control(*this, "Node_win"))
        num_node_util::addNumToNode(static_cast<double>(total), *node, "number_card_");
    // The factors are read without a check because the factory has already tested the record;
    // creating this window another way must keep that rule.
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(game_popups::control(*this, "Text_detail")))
        text->setString(std::to_string(*mini_game::whole(record_, "bet")) + "×" +
                        std::to_string(*mini_game::whole(record_, "times")) + "×" +
                        std::to_string(*mini_game::whole(record_, "score")) + "=" + std::to_string(total));
}

void MiniGameEnd::onCloseWnd() { game_popups::hideByName(WND_NAME::MINIGAME_END_WND); }
