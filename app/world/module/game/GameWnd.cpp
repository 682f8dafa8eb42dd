#include "app/world/module/game/GameWnd.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/WheelCell.h"
#include "app/world/module/main_ui/TopWndInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/notify/NotifyManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using nlohmann::json;

namespace {

constexpr int kPanelAbove = 10;
constexpr int kPanelBelow = -1;

std::shared_ptr<TopWndInterface> topBar() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_topwnd", [](UICenterManagerInterface& m) { return m.m_topwnd(); },
        std::shared_ptr<TopWndInterface>());
}

void openByName(std::string_view name, WndArgs args = {}) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}

void toLobby() {
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::GAME_WND);
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& s) { s.enterLoadingScene(std::move(params)); });
}

int64::Int64 amountOf(std::int64_t value) {
    const auto u = static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
    return int64::i64_ax(static_cast<std::int64_t>(u >> 32), static_cast<std::uint32_t>(u & 0xffffffffu));
}

// A whole number of a record, `fallback` when absent or not one (logged when present).
int wholeField(const json& record, const char* key, int fallback, const char* who) {
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return fallback;
    auto n = game_util::wholeNumber(*it);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
        engine::logWarning(std::string(who) + ": " + key + " " + it->dump() + " is not a whole number, ignored");
        return fallback;
    }
    return static_cast<int>(*n);
}

template <class W>
std::shared_ptr<W> find(const engine::NodePtr& root, const char* name) {
    return root ? std::dynamic_pointer_cast<W>(root->findChildRecursive(name)) : nullptr;
}

void setText(const std::shared_ptr<engine::ui::Text>& text, const std::string& value) {
    if (text) text->setString(value);
}

void enable(const std::shared_ptr<engine::ui::Button>& button, bool on, bool bright = true) {
    if (!button) return;
    button->setEnabled(on);
    if (bright) button->setBright(on);
}

}  // namespace

// ---- creation ----

std::shared_ptr<GameWndBase> GameWnd::create() {
    auto table = game_util::readPaylineTable();
    if (!table) {
        engine::logError("GameWnd: no usable payline table, back to the lobby");
        toLobby();
        return nullptr;
    }
    return engine::Node::create<GameWnd>(std::move(*table));
}

void GameWnd::install() {
    auto& factories = gameWindowFactories();
    if (!factories.gameWnd) factories.gameWnd = [] { return create(); };
}

GameWnd::GameWnd(std::vector<PaylineRecord> table) : config_line(std::move(table)) {}

GameManager* GameWnd::manager() const { return dynamic_cast<GameManager*>(global().gameMgr.get()); }

void GameWnd::init() {
    GameWndBase::init();
    // The loading screen preloads it; a machine entered some other way still finds its controls.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kCommonSheet);
    // 1. The machine and its tables; the payline table came checked with the construction.
    GameManager* mgr = manager();
    themeid = mgr && mgr->data && mgr->data->tag ? *mgr->data->tag : 0;
    if (mgr) {
        config = mgr->m_data().getRowColumn(themeid);
        config_bet = mgr->m_data().getConfigBet();
    }
    if (config.row != 3 || config.column != 5) {
        engine::logWarning("GameWnd: machine " + std::to_string(themeid) + " asks for a " + std::to_string(config.row) +
                           " by " + std::to_string(config.column) + " grid; the reels are drawn 3 by 5");
        config = {};
    }
    // 2. The anticipation skeletons, loaded once for the window; the shared symbol ids.
    const std::string id = std::to_string(themeid);
    for (const char* n : {"1", "2"})
        engine::SkeletonDataCache::instance().get("spine/" + id + n + ".json", "spine/" + id + n + ".atlas");
    if (mgr) mgr->symbolIds = mgr->m_data().getBonusScatterWildId(themeid).value_or(SpecialSymbols{});
    // 3. The starting values and the line step shared by every machine window.
    lines = static_cast<int>(config_line.size());
    if (mgr) mgr->LINE_DELTA = lines >= 50 ? 10 : 1;
    // 4.
    result.assign(static_cast<std::size_t>(config.column), std::array<int, 3>{});
    // 5. to 11.
    buildMachine();
    buildBottomBar();
    attachControls();
    buildReels();
    createPayoutLines();
    // 12. and 13.
    max_bet = mgr ? mgr->m_data().getMaxBet() : 1;
    setGameState(GameState::READY);
    initData();
    // 14. to 16.
    attachSwipe();
    modifyDataByLast();
    callMgr(global().notifyMgr, "notifyMgr:start_receiv_notify",
            [](NotifyManagerInterface& n) { n.start_receiv_notify(); });
}

void GameWnd::onExit() {
    engine::logInfo("GameWnd: the machine window leaves the scene");
    GameWndBase::onExit();
}

void GameWnd::buildMachine() {
    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) {
        engine::logError(std::string("GameWnd: the layout ") + kLayout + " is missing; the machine shows no reels");
        return;
    }
    csb = layout.root;
    game_bg = csb->findChildRecursive("game_bg");
    game_map = csb->findChildRecursive("game_map");
    if (auto game = csb->findChildRecursive("game")) wheelEffects = game->findChildRecursive("Wheel_1");
    // The line buttons: twice the lines on a 9-line machine (numbers on both sides), up to the first gap.
    const int expected = lines == 9 ? 18 : lines;
    for (int k = 1; game_bg && k <= expected; ++k) {
        auto button = game_bg->getChildByName("Button_" + std::to_string(k));
        if (!button) break;
        Buttons.push_back(button);
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    addChild(csb);
    buildSideFrames();
}

void GameWnd::buildSideFrames() {
    if (!game_map) return;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const engine::Size map = game_map->getContentSize();
    engine::Size side{(screen.width - map.width) / 2, map.height};
    // Each fill reaches outward from its holder, which sits on the reel window's edge.
    if (auto cloud1 = csb->findChildRecursive("Node_cloud1")) {
        auto cloud2 = csb->findChildRecursive("Node_cloud2");
        for (const auto& holder : {cloud1, cloud2}) {
            if (!holder) continue;
            auto slice = engine::NineSliceSprite::createWithSpriteFrameName("theme_game_bg.png");
            const engine::Size own = slice->getContentSize();
            slice->setContentSize({std::max(side.width, own.width), std::max(side.height, own.height)});
            slice->setAnchorPoint({1.0f, 0.5f});
            if (holder == cloud2) slice->setScale(-1, 1);  // the mirror image
            holder->addChild(slice);
        }
        return;
    }
    for (const auto& [holderName, frame, anchor] : {std::tuple{"Node_bg_left", "theme_bg_left.png", 1.0f},
                                                    std::tuple{"Node_bg_right", "theme_bg_right.png", 0.0f}}) {
        auto holder = csb->findChildRecursive(holderName);
        if (!holder) continue;
        auto sprite = engine::Sprite::createWithSpriteFrameName(frame);
        sprite->setAnchorPoint({anchor, 0.5f});
        sprite->setScale(2);
        holder->addChild(sprite);
    }
}

void GameWnd::buildBottomBar() {
    auto layout = engine::ui::LayoutLoader::instance().load(kBottomLayout);
    if (!layout) {
        engine::logError(std::string("GameWnd: the layout ") + kBottomLayout +
                         " is missing; the machine has no controls");
        return;
    }
    bottom = layout.root;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    bottom->setAnchorPoint({0.5f, 0.5f});
    bottom->setPosition(screen.width / 2, screen.height / 2);
    addChild(bottom);

    Button_addLine = find<engine::ui::Button>(bottom, "Button_addLine");
    Button_subLine = find<engine::ui::Button>(bottom, "Button_subLine");
    Button_addbet = find<engine::ui::Button>(bottom, "Button_addbet");
    Button_subbet = find<engine::ui::Button>(bottom, "Button_subbet");
    Button_MaxBet = find<engine::ui::Button>(bottom, "Button_MaxBet");
    Button_PayTable = find<engine::ui::Button>(bottom, "Button_PayTable");
    Button_Spin = find<engine::ui::Button>(bottom, "Button_Spin");
    Button_Stop = find<engine::ui::Button>(bottom, "Button_Stop");
    Text_lines = find<engine::ui::Text>(bottom, "Text_lines");
    Text_bets = find<engine::ui::Text>(bottom, "Text_bets");
    Text_totalbets = find<engine::ui::Text>(bottom, "Text_totalbets");
    Text_wins = find<engine::ui::Text>(bottom, "Text_wins");
    Text_autospin = find<engine::ui::Text>(bottom, "Text_autospin");
    Image_stop = bottom->findChildRecursive("Image_stop");
    Panel_spin = bottom->findChildRecursive("Panel_spin");
    Panel_spin_border = bottom->findChildRecursive("Panel_spin_border");
    if (Image_stop) stopPicture = Image_stop->getPosition();

    if (auto holder = bottom->findChildRecursive("Node_bg")) {
        if (auto slice = engine::NineSliceSprite::createWithSpriteFrameName("game_common_bottom_bg.png")) {
            bottomBarHeight = slice->getContentSize().height;
            slice->setContentSize({screen.width, bottomBarHeight});
            slice->setAnchorPoint({0.5f, 0.5f});
            holder->addChild(slice, -1);
        }
    }
    // The catcher covers the whole screen, wherever the layout sits.
    if (Panel_spin) {
        Panel_spin->setAnchorPoint({0, 0});
        Panel_spin->setContentSize(screen);
        Panel_spin->setPosition(bottom->convertToNodeSpace({0, 0}));
    }
    callMgr(global().uiManager, "uiManager:alignGameWndBottomUI",
            [this](UIManager& ui) { ui.alignGameWndBottomUI(bottom.get()); });
    if (Panel_spin_border)
        if (auto right = bottom->findChildRecursive("Node_right"))
            Panel_spin_border->setPositionX(Panel_spin_border->getPositionX() + right->getPositionX());
    hideSpinAutoBtn();
    if (Button_Stop) Button_Stop->setVisible(false);
    if (Text_autospin) Text_autospin->setVisible(false);
}

void GameWnd::attachControls() {
    auto click = [this](const engine::NodePtr& node, std::function<void()> action) {
        game_util::addBtnClickEvent(node, life_.guard(std::move(action)));
    };
    click(Panel_spin, [this] { hideSpinAutoBtn(); });
    if (Button_Spin) {
        Button_Spin->setTouchEnabled(true);
        Button_Spin->addTouchEventListener(life_.guard([this](engine::ui::Widget&, engine::ui::TouchEventType type) {
            if (type == engine::ui::TouchEventType::Began) {
                OnSpinClick();
                isEndClick = false;
            } else if (type == engine::ui::TouchEventType::Ended) {
                isEndClick = true;
            }
        }));
    }
    click(Button_Stop, [this] { OnStopButtonClick(); });
    click(Button_MaxBet, [this] { maxBet(); });
    click(Button_PayTable, [this] { openPaytable(); });
    click(Button_subbet, [this] { toggleCoins(-1); });
    click(Button_addbet, [this] { toggleCoins(1); });
    click(Button_addLine, [this] { togglePaylines(false, manager() ? manager()->LINE_DELTA : 1); });
    click(Button_subLine, [this] { togglePaylines(false, -(manager() ? manager()->LINE_DELTA : 1)); });
    for (int count : {25, 50, 100, 200})
        click(bottom ? bottom->findChildRecursive("Button_spin" + std::to_string(count)) : nullptr, [this, count] {
            isUnit = false;
            OnSpinButtonClick(count);
        });
    click(bottom ? bottom->findChildRecursive("Button_spin_unitlbonus") : nullptr, [this] {
        isUnit = true;
        OnSpinButtonClick(kUntilBonus);
    });
    const int maxLines = static_cast<int>(config_line.size());
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        int k = static_cast<int>(i) + 1;
        if (maxLines == 9 && k > 9) k -= 9;  // the right-hand twins
        click(Buttons[i], [this, k] { togglePaylines(true, k); });
    }
}

void GameWnd::buildReels() {
    if (!game_bg || !game_map) return;
    GameManager* mgr = manager();
    const ThemeRecord* theme = mgr ? mgr->m_data().getThemeInfoById(themeid) : nullptr;
    std::vector<int> symbols = theme ? theme->symbols : std::vector<int>{};
    const engine::Size map = game_map->getContentSize();
    const float w = map.width / static_cast<float>(config.column);
    const float h = map.height / static_cast<float>(config.row);
    // The reel window in the reel background's coordinates (the two are siblings, placed by their corners).
    const engine::Vec2 origin{game_map->getPositionX() - game_bg->getPositionX(),
                              game_map->getPositionY() - game_bg->getPositionY()};
    auto window = WheelCell::createReelWindow({origin.x, origin.y, map.width, map.height});
    game_bg->addChild(window, 0);
    for (int c = 0; c < config.column; ++c) {
        std::vector<engine::SpritePtr> sprites;
        for (int i = 0; i <= WheelCell::ICONS_ROW; ++i) sprites.push_back(engine::Sprite::create());
        auto column = WheelCell::create(std::move(sprites), symbols, w, h, themeid);
        column->setPosition(origin.x + (static_cast<float>(c) + 0.5f) * w,
                            origin.y + 3.5f * h - WheelCell::ICON_BORDER_SPACE / 2);
        window->addChild(column);
        wheels.push_back(column);
    }
}

void GameWnd::attachSwipe() {
    auto reels = std::dynamic_pointer_cast<engine::ui::Widget>(game_bg);
    if (!reels) return;
    reels->setTouchEnabled(true);
    reels->setSwallowTouches(false);
    reels->addTouchEventListener(life_.guard([this](engine::ui::Widget& w, engine::ui::TouchEventType type) {
        using T = engine::ui::TouchEventType;
        if (type == T::Began) {
            swipeBegan_ = swipeLast_ = w.getTouchBeganPosition().y;
        } else if (type == T::Moved) {
            swipeLast_ = w.getTouchMovePosition().y;
        } else {
            const float end = type == T::Ended ? w.getTouchEndPosition().y : swipeLast_;
            if (std::fabs(end - swipeBegan_) > kSwipeUnits && gameState != GameState::SPINNING &&
                gameState != GameState::STOPPING)
                OnSpinButtonClick();
        }
    }));
}

// ---- the per-frame step ----

void GameWnd::updateFrame(std::int64_t now) {
    const double dt = lastTime ? static_cast<double>(now - *lastTime) / 1000.0 : 0.0;
    lastTime = now;
    if (pressAutoSpin) {
        if (!time1) time1 = now;
        if (now > *time1 + kLongPressMs) {
            pressAutoSpin = false;
            time1.reset();
            showSpinAutoBtn();
        } else if (isEndClick) {
            pressAutoSpin = false;
            time1.reset();
            OnSpinButtonClick();
        }
    }
    if (!replaces.empty() && gameState == GameState::PAYOUT) {
        replaceTimer += dt;
        if (replaceTimer <= kWildDelay) return;
        applyReplacements();
    }
    if (gameState == GameState::PAUSED) return;
    if (!events.empty()) {
        const Event e = events.back();  // taken from the tail
        events.pop_back();
        pauseGame();
        eventState = true;
        processEvent(e);
        return;
    }
    if (gameState == GameState::SPINNING)
        stepSpinning(dt);
    else if (gameState == GameState::STOPPING)
        stopSequence(dt);
    else if (gameState == GameState::PAYOUT)
        updatePayout(dt);
}

void GameWnd::applyReplacements() {
    const int wild = manager() ? manager()->symbolIds.wild : 0;
    for (const Replacement& r : replaces) {
        const int c = game_util::getColumn(r.index, config.column);
        const int row = game_util::getLinePos(r.index, config.column);
        if (c < 1 || c > static_cast<int>(wheels.size()) || row < 1 || row > 3) continue;
        wheels[static_cast<std::size_t>(c - 1)]->setSprite(row, r.symbolid % 100);
        result[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(row - 1)] = wild;
    }
    replaces.clear();
    replaceTimer = 0;
    setGameState(GameState::PAYOUT);
}

void GameWnd::stepSpinning(double dt) {
    if (!getResultFromRemote) return;
    spinTimer += dt;
    if (spinTimer <= SPIN_TIME) return;
    setGameState(GameState::STOPPING);
    getResultFromRemote = false;
    spinTimer = 0;
}

void GameWnd::stopSequence(double dt) {
    stopSpinTimer += dt;
    if (stopSpinTimer <= stop_time) return;
    const int k = stopSpinCount;
    addAnimation(k, stop_time);
    const int reels = static_cast<int>(wheels.size());
    if (k >= 1 && k < reels) {
        wheels[static_cast<std::size_t>(k - 1)]->stopSpin(result[static_cast<std::size_t>(k - 1)]);
        stopSpinCount = k + 1;
        stopSpinTimer = 0;
    } else if (k == reels && reels > 0) {
        if (lastReelOrdered) return;
        lastReelOrdered = true;
        wheels.back()->stopSpin(result[static_cast<std::size_t>(k - 1)], life_.guard([this, k] {
            stopSpinCount = k + 1;
            lastReelOrdered = false;
            stopSpinTimer = 0;
        }));
    } else {
        onSpinComplete();
        stopSpinTimer = 0;
    }
}

void GameWnd::setGameState(std::string_view state) {
    gameState = state;
    if (state == GameState::PAYOUT || state == GameState::READY) {
        winLineTimer = 0;
        autoSpinTimer = 0;
        if (state == GameState::PAYOUT) {
            const int won = rewardinfo.is_object() ? wholeField(rewardinfo, "spin", 0, "GameWnd") : 0;
            setButtonStatus(!(won > 0 || !events.empty()));
        }
    } else if (state == GameState::STOPPING) {
        stopSpinTimer = 0;
    } else if (state == GameState::SPINNING) {
        getResultFromRemote = false;
        spinTimer = 0;
        stop_time = STOP_TIME;
        stopSpinCount = 1;
    }
}

void GameWnd::pauseGame() { setGameState(GameState::PAUSED); }

// ---- starting and stopping a spin ----

void GameWnd::OnSpinClick() {
    BaseWnd::PlayMusic(CLICK_SOUND);
    hideSpinAutoBtn();
    pressAutoSpin = true;
    time1.reset();
}

void GameWnd::OnSpinButtonClick(std::optional<int> times) {
    hideSpinAutoBtn();
    if (gameState == GameState::SPINNING || !events.empty() || eventState) return;
    numAutoSpin = times.value_or(0);
    showSpinButton(false, false);
    showStopButton(true, false);
    setButtonStatus(false);
    startSpin();
}

void GameWnd::startSpin() {
    const std::int64_t bet = lineBet();
    json request = {{"themeid", themeid},
                    {"gold", int64::i64_toString(totalBet)},
                    {"lines", lines},
                    {"bet", bet},
                    {"isfree", FREE_SPIN_NOT}};
    auto top = topBar();
    if (numFreeSpin > 0) {
        isFreeSpin = true;
        if (top) top->modifyFreeSpin(numFreeSpin, true);
        --numFreeSpin;
        request["isfree"] = FREE_SPIN;
    } else {
        if (top) top->modifyFreeSpin(numFreeSpin, false);
        isFreeSpin = false;
        if (int64::i64_gt(totalBet, global().role.gold)) {
            numAutoSpin = 0;
            pauseGame();
            openByName(WND_NAME::SHOP_SALE_WND);
            setButtonStatus(true);
            showStopButton(false, false);
            showSpinButton(true, true);
            return;
        }
        if (numAutoSpin > 0) --numAutoSpin;
        global().role.gold = int64::i64_sub(global().role.gold, totalBet);
        updateCredits();
    }
    setButtonStatus(false);
    showSpinButton(false, false);
    showStopButton(true, numAutoSpin > 0);
    if (GameManager* mgr = manager()) mgr->send_user_theme_spin_c2s(request);
    hideAllLines();
    setGameState(GameState::SPINNING);
    winDynamics = 0.0;
    setText(Text_wins, "0");
    for (const auto& wheel : wheels) wheel->startSpin();
    scattertime = 0;
}

void GameWnd::OnStopButtonClick() {
    removeAllAni();
    numAutoSpin = 0;
    if (Button_Spin) Button_Spin->setVisible(true);
    showStopButton(false, false);
    if (gameState == GameState::PAYOUT) return;
    if (gameState != GameState::SPINNING && gameState != GameState::STOPPING) return;
    if (Image_stop) Image_stop->setPosition(stopPicture);
    if (Button_Spin) Button_Spin->setBright(false);
    if (gameState == GameState::SPINNING && !getResultFromRemote)
        stop_time = 0;
    else
        stopSpin();
}

void GameWnd::stopSpin() {
    setGameState(GameState::STOPPING);
    stop_time = 0;
}

void GameWnd::onSpinComplete() {
    removeAllAni();
    checkSpecialIcons();
    setGameState(GameState::PAYOUT);
    if (numAutoSpin > 0) {
        showStopButton(true, true);
        showSpinButton(false, false);
    } else {
        showStopButton(false, false);
        showSpinButton(true, Button_Spin && Button_Spin->isEnabled());
    }
}

void GameWnd::setButtonStatus(bool status) {
    enable(Button_Spin, status);
    const bool others = status && !(numAutoSpin > 0 || isFreeSpin);
    for (const auto& b : {Button_addLine, Button_subLine, Button_addbet, Button_subbet, Button_MaxBet, Button_PayTable})
        enable(b, others);
    for (const auto& node : Buttons)
        if (auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(node)) widget->setEnabled(others);
}

void GameWnd::showSpinButton(bool shown, bool enabled) {
    if (!Button_Spin) return;
    Button_Spin->setVisible(shown);
    enable(Button_Spin, enabled);
}

void GameWnd::showStopButton(bool shown, bool enabled) {
    if (!Button_Stop) return;
    Button_Stop->setVisible(shown);
    enable(Button_Stop, enabled);
    showAutoSpinCounter();
}

void GameWnd::showAutoSpinCounter() {
    const bool counted = numAutoSpin > 0 && !isUnit;
    if (Text_autospin) {
        Text_autospin->setVisible(counted);
        if (counted) Text_autospin->setString(std::to_string(numAutoSpin));
    }
    if (Image_stop) {
        const float lift = counted && Text_autospin ? Text_autospin->getContentSize().height / 2 : 0;
        Image_stop->setPosition(stopPicture.x, stopPicture.y + lift);
    }
}

// ---- the result ----

std::optional<int> GameWnd::cellIndex(const json& value, const char* what) const {
    const int cells = config.row * config.column;
    auto n = game_util::wholeNumber(value);
    if (n && *n >= 1 && *n <= cells) return static_cast<int>(*n);
    engine::logWarning(std::string("GameWnd: a ") + what + " index " + value.dump() + " outside cells 1 to " +
                       std::to_string(cells) + " is dropped");
    return std::nullopt;
}

void GameWnd::onSuccess(const json& msg) {
    if (!msg.is_object()) return;
    takeResultGrid(msg);
    takeWins(msg);
    takeReward(msg);
    takeReplacements(msg);
    getResultFromRemote = true;
}

void GameWnd::takeResultGrid(const json& msg) {
    auto symbols = msg.find("symbols");
    if (symbols == msg.end() || !symbols->is_array()) return;
    for (const json& entry : *symbols) {
        if (!entry.is_object()) continue;
        auto index = cellIndex(entry.value("index", json()), "symbols");
        auto symbol = game_util::wholeNumber(entry.value("symbolid", json()));
        if (!index) continue;
        if (!symbol || *symbol < INT32_MIN || *symbol > INT32_MAX) {
            engine::logWarning("GameWnd: a symbols entry with symbolid " + entry.value("symbolid", json()).dump() +
                               " is dropped");
            continue;
        }
        const int c = game_util::getColumn(*index, config.column);
        const int r = game_util::getLinePos(*index, config.column);
        result[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)] = static_cast<int>(*symbol);
    }
}

void GameWnd::takeWins(const json& msg) {
    winLine_ids.clear();
    winIndex.clear();
    scatter.clear();
    bonus.clear();
    auto infos = msg.find("lineinfos");
    if (infos != msg.end() && infos->is_array()) {
        for (const json& info : *infos) {
            if (!info.is_object()) continue;
            std::vector<int> cells;
            if (auto indexs = info.find("indexs"); indexs != info.end() && indexs->is_array())
                for (const json& i : *indexs)
                    if (auto n = cellIndex(i, "lineinfos")) cells.push_back(*n);
            const json lineid = info.value("lineid", json());
            const int flag = wholeField(info, "flag", 0, "GameWnd");
            int position = -1;
            if (flag == 1)
                scatter.push_back(cells);
            else if (flag == 2)
                bonus.push_back(cells);
            else if (!(lineid.is_string() && lineid.get<std::string>() == "noneline"))
                position = game_util::getLineByKey(config_line, lineid).value_or(-1);
            winLine_ids.push_back(position);
            winIndex.push_back(std::move(cells));
        }
    }
    for (const auto& group : rect_all)
        if (group) group->removeFromParent();
    rect_all.clear();
    createWinRect();
    current = 0;
}

void GameWnd::takeReward(const json& msg) {
    auto reward = msg.find("rewardinfo");
    if (reward != msg.end() && !reward->is_null() && !reward->is_object())
        engine::logWarning("GameWnd: rewardinfo " + reward->dump() + " is not a record; the spin pays nothing");
    if (reward == msg.end() || !reward->is_object()) {
        rewardinfo = nullptr;
        winCurr = int64::i64(0);
        cardids.clear();
        return;
    }
    rewardinfo = *reward;
    auto amount = [&](const char* key) {
        auto it = reward->find(key);
        if (it == reward->end() || it->is_null()) return int64::i64(0);
        auto value = it->is_string() ? int64::i64_hexStringToi64(it->get<std::string>()) : std::nullopt;
        if (!value) {
            engine::logWarning(std::string("GameWnd: rewardinfo.") + key + " " + it->dump() +
                               " is not an amount; it adds nothing");
            return int64::i64(0);
        }
        return *value;
    };
    Role& role = global().role;
    role.exp = int64::i64_add(role.exp, amount("exp"));
    winCurr = amount("gold");
    role.gold = int64::i64_add(role.gold, winCurr);
    onSpinExp();
    cardids.clear();
    if (auto cards = reward->find("cardids"); cards != reward->end() && cards->is_array())
        for (const json& id : *cards)
            if (auto n = game_util::wholeNumber(id)) cardids.push_back(static_cast<int>(*n));
    if (reward->contains("gameid")) gameid = wholeField(*reward, "gameid", gameid, "GameWnd");
    if (isFreeSpin) freeCoins = int64::i64_add(freeCoins, winCurr);
    const int spins = wholeField(*reward, "spin", 0, "GameWnd");
    if (spins > 0) {
        numFreeSpin += spins;
        freeCounts += spins;
    }
    showStopButton(true, true);
    showSpinButton(false, false);
}

void GameWnd::takeReplacements(const json& msg) {
    replaces.clear();
    replaceTimer = 0;
    auto list = msg.find("replaces");
    if (list == msg.end() || !list->is_array()) return;
    for (const json& entry : *list) {
        if (!entry.is_object()) continue;
        auto index = cellIndex(entry.value("index", json()), "replaces");
        auto symbol = game_util::wholeNumber(entry.value("symbolid", json()));
        if (!index) continue;
        if (!symbol || *symbol < 0 || *symbol > INT32_MAX) {
            engine::logWarning("GameWnd: a replaces entry with symbolid " + entry.value("symbolid", json()).dump() +
                               " is dropped");
            continue;
        }
        replaces.push_back({*index, static_cast<int>(*symbol)});
    }
}

void GameWnd::onFail(const json&) { onCloseWnd(); }

// ---- the level bar and the coins ----

int64::Int64 GameWnd::getDelta() const {
    const int lv = global().role.lv;
    GameManager* mgr = manager();
    if (lv <= 1 || !mgr) return int64::i64(0);
    return amountOf(static_cast<std::int64_t>(mgr->m_data().getRoleExp(lv - 1)));
}

// The percent rule's lower bound is E(lv - 1), which is what getDelta gives.
int GameWnd::setExpProcess(const int64::Int64& /*delta*/) {
    GameManager* mgr = manager();
    const std::uint32_t percent = mgr ? mgr->m_data().getLevelPercent(global().role.lv, global().role.exp) : 0;
    process = static_cast<int>(std::min<std::uint32_t>(percent, INT32_MAX));
    return process;
}

int GameWnd::computeExp() { return setExpProcess(getDelta()); }

void GameWnd::onSpinExp() {
    GameManager* mgr = manager();
    const int64::Int64 high = amountOf(mgr ? static_cast<std::int64_t>(mgr->m_data().getRoleExp(global().role.lv)) : 0);
    if (int64::i64_le(high, global().role.exp))
        process = 100;
    else
        setExpProcess(getDelta());
    if (auto top = topBar()) top->updateLvExp(process);
}

void GameWnd::updateCredits() {
    if (auto top = topBar()) top->SetCredits(std::nullopt);
    setText(Text_wins, string_util::i64ToStr(winCurr));
}

void GameWnd::initData() {
    computeExp();
    updateCredits();
    if (auto top = topBar()) top->updateLvExp(process);
}

// ---- bets and lines ----

int GameWnd::betPosition() {
    const int saved = userdata_util::get_int(setting_key::ROLE_BET, 1);
    const int highest = std::max(1, std::min(max_bet, static_cast<int>(config_bet.size())));
    const int position = std::clamp(saved, 1, highest);
    if (position != saved) {
        engine::logInfo("GameWnd: the saved bet position " + std::to_string(saved) + " becomes " +
                        std::to_string(position));
        userdata_util::save_int(setting_key::ROLE_BET, position);
    }
    return position;
}

std::int64_t GameWnd::lineBet() {
    const int position = betPosition();
    if (config_bet.empty()) return 0;
    return config_bet[static_cast<std::size_t>(position - 1)].bet;
}

int GameWnd::getMaxLine() const {
    const int table = static_cast<int>(config_line.size());
    const int buttons = static_cast<int>(Buttons.size());
    if (buttons == 0) return table;
    return buttons <= table ? buttons : table;
}

void GameWnd::updateBet() {
    totalBet = int64::i64_by(amountOf(lineBet()), lines);
    setText(Text_totalbets, string_util::i64ToStr(totalBet));
}

void GameWnd::toggleCoins(int delta) {
    const int highest = std::max(1, std::min(max_bet, static_cast<int>(config_bet.size())));
    const int position = std::clamp(betPosition() + delta, 1, highest);
    userdata_util::save_int(setting_key::ROLE_BET, position);
    setText(Text_bets, std::to_string(lineBet()));
    updateBet();
}

void GameWnd::showTotals() {
    setText(Text_lines, std::to_string(lines));
    setText(Text_bets, std::to_string(lineBet()));
}

void GameWnd::maxBet() {
    lines = getMaxLine();
    const int highest = std::max(1, std::min(max_bet, static_cast<int>(config_bet.size())));
    userdata_util::save_int(setting_key::ROLE_BET, highest);
    for (int i = 0; i < lines && i < static_cast<int>(payoutLines.size()); ++i)
        if (payoutLines[static_cast<std::size_t>(i)]) payoutLines[static_cast<std::size_t>(i)]->setVisible(true);
    showTotals();
    updateBet();
    setGameState(GameState::READY);
}

void GameWnd::togglePaylines(bool isNum, int delta) {
    hideAllLines();
    lines = isNum ? delta : lines + delta;
    const int step = manager() ? manager()->LINE_DELTA : 1;
    if (lines < step) lines = step;
    if (lines > getMaxLine()) lines = getMaxLine();
    for (int i = 0; i < lines && i < static_cast<int>(payoutLines.size()); ++i)
        if (payoutLines[static_cast<std::size_t>(i)]) payoutLines[static_cast<std::size_t>(i)]->setVisible(true);
    setText(Text_lines, std::to_string(lines));
    updateBet();
    setGameState(GameState::READY);
}

void GameWnd::openPaytable() { openByName(WND_NAME::PAYTABLE_WND); }

void GameWnd::showSpinAutoBtn() {
    if (!Panel_spin_border) return;
    if (Panel_spin) Panel_spin->setVisible(true);
    Panel_spin_border->setVisible(true);
    Panel_spin_border->stopAllActions();
    const float height = Panel_spin_border->getContentSize().height;
    std::weak_ptr<engine::Node> panel = Panel_spin_border;
    Panel_spin_border->runAction(
        engine::Sequence::create({engine::MoveBy::create(0.5f, {0, height}), engine::CallFunc::create([panel] {
                                      if (auto p = panel.lock()) p->setLocalZOrder(kPanelAbove);
                                  })}));
}

void GameWnd::hideSpinAutoBtn() {
    if (Panel_spin) Panel_spin->setVisible(false);
    if (!Panel_spin_border) return;
    Panel_spin_border->stopAllActions();
    Panel_spin_border->setVisible(false);
    Panel_spin_border->setLocalZOrder(kPanelBelow);
    Panel_spin_border->setPositionY(bottomBarHeight - Panel_spin_border->getContentSize().height);
}

void GameWnd::onCloseWnd() {
    auto keep = self();  // the controller destroys this window now
    if (GameManager* mgr = manager()) mgr->_closeWnd();
    toLobby();
}

// ---- resume ----

void GameWnd::modifyDataByLast() {
    GameManager* mgr = manager();
    const json themeinfo = mgr && mgr->data ? mgr->data->themeinfo : json();
    if (themeinfo.is_object()) {
        constexpr const char* who = "GameWnd: themeinfo";
        gameid = wholeField(themeinfo, "gameid", 0, who);
        const int maxSpin = wholeField(themeinfo, "max_spin", 0, who);
        const int played = wholeField(themeinfo, "spin", 0, who);
        freeCounts = maxSpin;
        numFreeSpin = maxSpin - played;
        if (numFreeSpin < 0) {
            engine::logWarning("GameWnd: the resumed run has played " + std::to_string(played) + " of " +
                               std::to_string(maxSpin) + " free spins; none are left");
            numFreeSpin = 0;
        }
        if (auto gold = themeinfo.find("total_gold"); gold != themeinfo.end() && !gold->is_null()) {
            auto n = game_util::wholeNumber(*gold);
            if (n && *n >= 0)
                freeCoins = amountOf(*n);
            else
                engine::logWarning("GameWnd: themeinfo total_gold " + gold->dump() + " is not a coin amount, ignored");
        }
        auto bet = themeinfo.find("bet");
        if (bet != themeinfo.end() && !bet->is_null()) {
            auto n = game_util::wholeNumber(*bet);
            if (n && *n != 0 && mgr) userdata_util::save_int(setting_key::ROLE_BET, mgr->m_data().getBetPosition(*n));
        }
    }
    createNumbers();
    if (gameid != 0) {
        holdForBonusGame();
        if (mgr) mgr->send_query_mini_game_info_c2s({{"gameid", gameid}});
    } else if (numFreeSpin > 0) {
        showSpinButton(false, false);
        setButtonStatus(false);
        startSpin();
    }
}

void GameWnd::holdForBonusGame() {
    // Held as a taken event is, until the bonus game hands back (its end, a refusal, or no module).
    pauseGame();
    eventState = true;
    setButtonStatus(false);
}

// ---- the payout state ----

void GameWnd::createNumbers() {
    betPosition();
    updateBet();
    showTotals();
    setText(Text_totalbets, string_util::i64ToStr(totalBet));
    setText(Text_wins, "0");
}

bool GameWnd::automaticMode() const { return isFreeSpin || numAutoSpin > 0 || numFreeSpin > 0; }

void GameWnd::updatePayout(double deltaTime) {
    winLineTimer += deltaTime;
    autoSpinTimer += deltaTime;
    const double win = int64::i64_toInt(winCurr);
    const double level = int64::i64_toInt(winLevel);
    if (!winDynamics) {
        winLevel = int64::i64(0);
    } else if (level != 0 && *winDynamics <= level) {
        if (auto top = topBar()) top->updateCredits(std::nullopt);
        winDynamics.reset();
    } else if (win != 0 && *winDynamics <= win) {
        if (*winDynamics == 0)
            if (auto top = topBar()) top->updateCredits(std::nullopt);
        *winDynamics += win * deltaTime * 2;
        setText(Text_wins,
                *winDynamics > win ? string_util::i64ToStr(winCurr) : string_util::numToStr(std::floor(*winDynamics)));
    } else {
        winLevel = int64::i64(0);
    }

    if (automaticMode()) {
        if (autoSpinTimer > AUTO_SPIN_TIMER) {
            if (Panel_spin_border) {
                Panel_spin_border->setVisible(false);
                Panel_spin_border->setLocalZOrder(kPanelBelow);
            }
            startSpin();
            return;
        }
        if (winLineTimer > 0.8) {
            showScatterLooped();
            winLineTimer = 0;
        } else if (winLineTimer > 0.7) {
            hideAllLines();
        }
    } else {
        if (winLineTimer > 1.0) {
            showWinLinesLooped();
            winLineTimer = 0;
        } else if (winLineTimer > 0.8) {
            hideAllLines();
        }
    }
}

// ---- the event queue ----

void GameWnd::fireEvent(bool order, std::string name, std::any params) {
    Event e{std::move(name), std::move(params)};
    if (order)
        events.push_front(std::move(e));
    else
        events.push_back(std::move(e));
}

// ---- filled in by the win presentation, the anticipation and the result popups ----

