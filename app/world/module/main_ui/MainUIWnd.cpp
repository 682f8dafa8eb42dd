/*
 * Builds the lobby screen with its background and a sideways-scrolling row of machine tiles, and
 * carries a tap through to entering, downloading or showing the level needed. init builds the
 * tiles before it handles the arrival, because arriving for a certain machine looks up its tile. A
 * download's reports come back through onThemeReport, which reaches the screen and the tile only
 * by weak references. The DownloadControl flags, shared by tile, ring and download, keep a second
 * download of the same kind from starting on a tile.
 */
#include "app/world/module/main_ui/MainUIWnd.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/DownloadPic.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_option.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/notify/NotifyManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

// Marks the flag's slide action, so that moveFl can stop an earlier slide on the same node before
// starting another.
constexpr int kSlideTag = 4702;

void openWnd(std::string_view name, WndArgs args = {}) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}
void hideWnd(std::string_view name) {
    callMgr(global().popwndMgr, "popwndMgr:hide", [&](PopWindowManager& w) { w.hide(name); });
}

// The bar is fetched anew for each call and op is skipped when there is none, so callers need no
// check of their own.
template <class Op>
void withTopBar(Op&& op) {
    callMgr(global().uicenterMgr, "uicenterMgr:m_topwnd", [&](UICenterManagerInterface& m) {
        if (auto bar = m.m_topwnd()) op(*bar);
    });
}

void sendEnter(int id) {
    callMgr(global().uicenterMgr, "uicenterMgr:send_user_enter_theme_c2s",
            [id](UICenterManagerInterface& m) { m.send_user_enter_theme_c2s(id); });
}

// Callers have to test for null, which is the fallback when the controller can't be asked.
MainUIData* lobbyData() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}
bool shown(const engine::NodePtr& node) { return node && node->isVisible(); }

// A state of 1 means the package is on disk. Without user options the answer is 0, so the machine
// counts as not downloaded.
int downloadState(int id) { return global().useroption ? global().useroption->getOneThemeStateByID(id) : 0; }

// The machine's download and installed version are recorded once its package is on disk.
void recordDownloaded(int id, const std::string& version) {
    // The download state and the version go to separate stores. Without user options only the
    // version is saved, and downloadState goes on answering 0.
    if (auto& option = global().useroption) {
        option->editTheme({userdata_option::ThemeEdit(id, 1)});
        option->WriteSaveLoad();
    }
    userdata_util::save_str(setting_key::themeVersion(id), version);
}

// What a download carries to its reports. The screen, the tile's nodes and the ring are held weakly:
// reports may arrive after the lobby scene has gone.
struct ThemeDownload {
    std::string version;
    int id = 0;
    bool isEnterAfterDown = false;
    // Decides how a failure restores the tile: an update recomputes its whole state, a first
    // download shows Image_down again.
    bool isUpdate = false;
    // Set by the first failed or finished report; reports after that one are ignored.
    bool ended = false;
    std::weak_ptr<circleLoadingBar> ring;
    std::weak_ptr<MainUIWnd::DownloadControl> control;
    engine::NodeHandle screen, Image_downbg, Image_down, Button_update;
    std::shared_ptr<DownloadPic> downloader;  // lives until the last report
};

// Sorts a report into progress, failure or success. Progress only moves the ring, while the other
// two end the download and settle the tile.
void onThemeReport(const DownloadEvent& event, ThemeDownload& d) {
    if (d.ended) return;
    auto ring = d.ring.lock();
    if (!event.isFailed() && !event.isDone()) {
        // Progress is rounded down and kept within 0 to 99, so 99.7 shows as 99 and 100 appears
        // only once the package is really done. A progress report has to carry a number, because
        // arg is read unchecked.
        if (ring) ring->setPercent(std::clamp(static_cast<int>(std::floor(*event.arg)), 0, 99));
        return;
    }
    d.ended = true;
    auto screen = std::dynamic_pointer_cast<MainUIWnd>(d.screen.lock());
    if (event.isFailed()) {
        engine::logWarning("MainUIWnd: the package of machine " + std::to_string(d.id) + " version " + d.version +
                           " did not arrive");
        if (ring) ring->remove();
        show(d.Image_downbg.lock(), false);
        // Clearing the flag lets the player tap again for another try. It comes before the screen
        // check, since the control may outlive the screen.
        if (auto control = d.control.lock()) control->isDownload = false;
        if (!screen) return;
        if (auto* tile = screen->tileById(d.id)) {
            if (d.isUpdate)
                screen->handleThemeStateInfo(*tile);
            else
                show(tile->Image_down, true);
        }
        return;
    }
    if (ring) ring->setPercent(100);
    // The package is recorded before the screen is checked, so a download that ends after the
    // player has left the lobby still counts as installed.
    recordDownloaded(d.id, d.version);
    show(d.Image_downbg.lock(), false);
    // The announced version is installed now, so the update badge has nothing left to offer.
    if (d.isUpdate || userdata_util::get_str(setting_key::themeVersionNew(d.id)) == d.version)
        show(d.Button_update.lock(), false);
    if (!screen) {
        engine::logInfo("MainUIWnd: machine " + std::to_string(d.id) + " arrived after the lobby screen had gone");
        return;
    }
    // Reached only while the screen is alive, so leaving the lobby also drops the automatic entry
    // into the machine.
    if (d.isEnterAfterDown) sendEnter(d.id);
}

}  // namespace

MainUIWnd::MainUIWnd(SceneData sceneData) : data(std::move(sceneData)) {}

void MainUIWnd::init() {
    BaseWnd::init();
    setName(std::string(WND_NAME::MAINUI_WND));
    auto& frames = engine::SpriteFrameCache::instance();
    // The sheets come first because the background, the arrows and the tile pictures are looked up
    // by frame name.
    for (const char* sheet : kSheets) frames.addSpriteFramesWithFile(sheet);

    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) {
        // Only the machine list is lost without the layout; the friends query, the arrival and the
        // notifications below still run.
        engine::logError("MainUIWnd: the layout " + std::string(kLayout) + " is missing; the lobby has no machines");
    } else {
        csb = layout.root;
        const engine::Size screen = engine::Director::instance().getVisibleSize();
        csb->setAnchorPoint({0.5f, 0.5f});
        csb->setPosition(screen.width / 2, screen.height / 2);
        addChild(csb);
        initBackground();
        list_ = std::dynamic_pointer_cast<engine::ui::ScrollView>(csb->findChildRecursive("ScrollView_GameList"));
        if (list_) {
            // The layout is centred on the screen, so half the difference in width is the screen's
            // left edge in layout coordinates. A layout 1536 wide on a screen 1280 wide gives 128,
            // and kListLeft is added to that.
            list_->setPositionX((csb->getContentSize().width - screen.width) / 2 + kListLeft);
            list_->setDirection(engine::ui::ScrollDirection::Horizontal);
            list_->setTouchEnabled(true);
        } else {
            engine::logError("MainUIWnd: the layout has no ScrollView_GameList; the lobby has no machines");
        }
        show(csb->findChildRecursive("Button_Change"), false);
        _initThemeList();
    }

    callMgr(global().friendMgr, "friendMgr:send_query_friend_c2s",
            [](FriendManagerInterface& f) { f.send_query_friend_c2s(nlohmann::json::object()); });
    // Must come after _initThemeList, because an arrival with a machine id starts from that
    // machine's tile.
    handleArrival();
    callMgr(global().notifyMgr, "notifyMgr:start_receiv_notify",
            [](NotifyManagerInterface& n) { n.start_receiv_notify(); });
}

void MainUIWnd::initBackground() {
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    if (auto holder = csb->findChildRecursive("Node_bg")) {
        auto probe = engine::Sprite::createWithSpriteFrameName("comm_bgLine.png");
        const engine::Size pic = probe ? probe->getContentSize() : engine::Size{};
        // The picture's size is a divisor below, so a missing or empty frame leaves the background
        // without lines.
        if (pic.width > 0 && pic.height > 0) {
            // Each picture is scaled to half the screen's width, and a row holds two of them
            // centred a quarter of the width left and right of the middle. On a 1280 screen a 320
            // wide picture gets scale 2 and stands at -320 and 320.
            const float scale = screen.width / 2 / pic.width;
            // The count is cut to whole rows: a screen 720 high and a picture 100 high give 7
            // rows, with centres from -310 to 290.
            const int rows = static_cast<int>(screen.height / pic.height);
            for (int row = 0; row < rows; ++row) {
                const float y = -screen.height / 2 + pic.height * (row + 0.5f);
                for (int side = 0; side < 2; ++side) {
                    auto line = engine::Sprite::createWithSpriteFrameName("comm_bgLine.png");
                    line->setScale(scale);
                    line->setAnchorPoint({0.5f, 0.5f});
                    line->setPosition((side == 0 ? -1.0f : 1.0f) * screen.width / 4, y);
                    // The right half is the same picture turned round, so one frame serves both
                    // sides.
                    if (side == 1) line->setRotation(180);
                    holder->addChild(line);
                }
            }
        }
    }
    struct Shade {
        const char* holder;
        engine::Size size;
        float rotation;
    };
    // The first shade is as wide as the screen and turned upside down. The second is turned by 90
    // degrees, so its 1536 side runs from top to bottom.
    for (const Shade& shade :
         {Shade{"Node_bgMask1", {screen.width, 200}, 180}, Shade{"Node_bgMask2", {1536, 200}, 90}}) {
        auto holder = csb->findChildRecursive(shade.holder);
        auto slice = engine::NineSliceSprite::createWithSpriteFrameName("common_vLine.png");
        // A missing holder or picture drops just this shade, and the loop goes on to the next.
        if (!holder || !slice) continue;
        slice->setContentSize(shade.size);
        slice->setAnchorPoint({0.5f, 0.5f});
        slice->setRotation(shade.rotation);
        holder->addChild(slice);
    }
}

// ---- the machine list ----

void MainUIWnd::_initThemeList() {
    MainUIData* lobby = lobbyData();
    if (!list_ || !lobby) return;
    const std::vector<ThemeRecord>& themes = lobby->m_ConfigDataInfo;
    const std::size_t n = themes.size();
    // An arrow cell follows each group of three tiles except at the end of the list: 3 machines
    // need 3 cells, 4 need 5, and 7 need 9. Zero is handled apart because n - 1 would wrap around
    // in an unsigned type.
    const std::size_t count = n == 0 ? 0 : n + (n - 1) / 3;
    engine::Node& inner = list_->getInnerContainer();
    const float height = list_->getContentSize().height;
    float x = 0, contentWidth = 0;
    std::size_t next = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        engine::NodePtr cell;
        // Cells 4, 8, 12 and so on are arrows. They leave next alone, so no machine is skipped. If
        // the arrow picture is missing, the cell remains with no size.
        if (i % 4 == 0) {
            cell = engine::Node::create();
            auto arrow = engine::Sprite::createWithSpriteFrameName(kArrowPic);
            const engine::Size size = arrow ? arrow->getContentSize() : engine::Size{};
            cell->setContentSize(size);
            if (arrow) {
                arrow->setAnchorPoint({0, 0});
                cell->addChild(arrow);
            }
        } else {
            auto tile = makeTile(themes[next++]);
            // A missing tile layout would fail for the other machines too, so the loop ends and
            // keeps the cells made so far.
            if (!tile) break;
            cell = tile->cell;
            tiles_.push_back(tile);
            wireTile(tile);
            handleThemeStateInfo(*tile);
        }
        const engine::Size size = cell->getContentSize();
        cell->setAnchorPoint({0, 0});
        cell->setPosition(x, (height - size.height) / 2);
        inner.addChild(cell);
        cells_.push_back(cell);
        x += size.width + kCellGap;
        contentWidth += size.width + 2 * kCellGap;
    }
    if (contentWidth > list_->getContentSize().width) {
        const float screenWidth = engine::Director::instance().getVisibleSize().width;
        const float viewX = list_->getPositionX() - list_->getAnchorPoint().x * list_->getContentSize().width;
        const float layoutLeft = (csb->getContentSize().width - screenWidth) / 2;
        // When the row is wider than the list, the list is stretched to the screen's right edge.
        // With the screen's left edge at 128 and the list's at 148, the list starts 20 into a 1280
        // screen and becomes 1260 wide.
        list_->setContentSize({screenWidth - (viewX - layoutLeft), height});
        list_->setInnerContainerSize({contentWidth, height});
    } else {
        // With the inner container as large as the list itself, a short row has nothing to scroll.
        list_->setInnerContainerSize(list_->getContentSize());
    }
}

std::shared_ptr<MainUIWnd::Tile> MainUIWnd::makeTile(const ThemeRecord& record) {
    auto layout = engine::ui::LayoutLoader::instance().load(kTileLayout);
    if (!layout) {
        engine::logError("MainUIWnd: the tile layout " + std::string(kTileLayout) + " is missing; the list stops");
        return nullptr;
    }
    auto tile = std::make_shared<Tile>();
    tile->id = record.themeID;
    // Points into the lobby's m_ConfigDataInfo, so that vector must not be reloaded or resized
    // while tiles exist.
    tile->record = &record;
    tile->csb = layout.root;
    tile->csb->setAnchorPoint({0, 0});
    tile->csb->setPosition(0, 0);
    tile->csb->setTag(record.themeID);
    tile->cell = engine::Node::create();
    tile->cell->setContentSize(tile->csb->getContentSize());
    tile->cell->setTag(record.themeID);
    tile->cell->addChild(tile->csb);
    auto find = [&](const char* name) { return tile->csb->findChildRecursive(name); };
    // A node that is absent or of another type gives null, which is why the code checks each of
    // these before using it.
    tile->Button_theme = std::dynamic_pointer_cast<engine::ui::Button>(find("Button_theme"));
    tile->Button_update = std::dynamic_pointer_cast<engine::ui::Button>(find("Button_update"));
    tile->Image_lock = find("Image_lock");
    tile->Image_down = find("Image_down");
    tile->Image_lockkey = find("Image_lockkey");
    tile->Image_unlockme = find("Image_unlockme");
    tile->Image_lv = find("Image_lv");
    tile->Text_lv = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_lv"));
    tile->Image_comesoon = find("Image_comesoon");
    tile->Image_jackpot = find("Image_jackpot");
    tile->Text_prizes = find("Text_prizes");
    tile->Image_downbg = find("Image_downbg");
    if (tile->Button_theme) {
        // The picture is replaced only when its frame is loaded. Otherwise the button keeps the
        // one from the layout and a warning names the machine.
        if (engine::SpriteFrameCache::instance().getSpriteFrameByName(record.themetoppic)) {
            tile->Button_theme->loadTextureNormal(record.themetoppic);
            tile->Button_theme->loadTexturePressed(record.themetoppic);
            tile->Button_theme->loadTextureDisabled(record.themetoppic);
        } else
            engine::logWarning("MainUIWnd: machine " + std::to_string(record.themeID) + " has no picture " +
                               record.themetoppic);
        tile->Button_theme->setTag(record.themeID);
    }
    show(tile->Image_downbg, false);
    return tile;
}

void MainUIWnd::wireTile(const std::shared_ptr<Tile>& tile) {
    // The tile owns its buttons and the buttons own these listeners. Capturing the tile strongly
    // would close a cycle that never frees it.
    std::weak_ptr<Tile> weak = tile;
    std::weak_ptr<MainUIWnd> self = std::static_pointer_cast<MainUIWnd>(shared_from_this());
    if (auto button = tile->Button_theme) {
        // The touch goes on to the list as well, so a drag across a tile scrolls the row.
        button->setTouchEnabled(true);
        button->setSwallowTouches(false);
        button->setPropagateTouchEvents(false);
        button->setPressedActionEnabled(true);
        button->addTouchEventListener([weak, self](engine::ui::Widget& w, engine::ui::TouchEventType type) {
            auto t = weak.lock();
            auto screen = self.lock();
            if (!t || !screen) return;
            switch (type) {
                case engine::ui::TouchEventType::Began:
                    t->touchBegan = w.getTouchBeganPosition();
                    t->dragged = false;
                    break;
                case engine::ui::TouchEventType::Moved: {
                    const engine::Vec2 d = w.getTouchMovePosition() - t->touchBegan;
                    // The distance is the straight line from where the touch began, so 3 across
                    // and 4 up count as 5. Once set, the mark stays until the next touch, so
                    // dragging away and back is still no tap.
                    if (std::hypot(d.x, d.y) > kTapDistance) t->dragged = true;
                    break;
                }
                case engine::ui::TouchEventType::Ended:
                    if (!t->dragged) screen->onThemeTap(*t);
                    break;
                case engine::ui::TouchEventType::Canceled: break;
            }
        });
    }
    if (auto badge = tile->Button_update) {
        badge->setTouchEnabled(true);
        badge->setPressedActionEnabled(true);
        badge->addTouchEventListener([weak, self](engine::ui::Widget& w, engine::ui::TouchEventType type) {
            auto t = weak.lock();
            auto screen = self.lock();
            if (t && screen && type == engine::ui::TouchEventType::Ended) screen->onUpdateThemeClick(w.self(), t->id);
        });
    }
}

MainUIWnd::Tile* MainUIWnd::tileById(int id) {
    for (auto& tile : tiles_)
        if (tile->id == id) return tile.get();
    return nullptr;
}

MainUIWnd::Tile* MainUIWnd::tileOfControl(const engine::NodePtr& sender) {
    // The test of sender matters: without it, a null sender would match the first tile that lacks
    // one of the two buttons.
    for (auto& tile : tiles_)
        if (sender && (sender == tile->Button_theme || sender == tile->Button_update)) return tile.get();
    return nullptr;
}

// ---- tile rules ----

void MainUIWnd::handleThemeStateInfo(Tile& tile) {
    MainUIData* lobby = lobbyData();
    if (!lobby || !tile.record) return;
    const ThemeRecord& record = *tile.record;
    const int id = tile.id;
    const bool comingSoonPic = record.themetoppic == kComingSoonPic;
    // These four are reset on each run and shown again below where they apply. Image_lock and
    // Image_down are only ever hidden in this method, so where no branch touches them they keep
    // what the layout or the download code has set.
    show(tile.Image_lockkey, false);
    show(tile.Image_unlockme, false);
    show(tile.Button_update, false);
    show(tile.Image_jackpot, false);
    if (lobby->getThemeStateByID(id)) {
        const std::string newer = userdata_util::get_str(setting_key::themeVersionNew(id));
        // The versions are compared as texts for being different, not for being greater. The badge
        // therefore also appears when a version is announced and none is recorded as installed.
        show(tile.Button_update, !newer.empty() && newer != userdata_util::get_str(setting_key::themeVersion(id)));
        show(tile.Image_lock, false);
        if (downloadState(id) == 1) show(tile.Image_down, false);
    } else {
        if (comingSoonPic) {
            show(tile.Image_lock, false);
            show(tile.Image_down, false);
        }
        // The key and the unlock picture mark a machine that costs money. One held back by level
        // alone shows just its level text.
        if (record.needmoney > 0) {
            show(tile.Image_lockkey, true);
            show(tile.Image_unlockme, true);
        }
        show(tile.Image_down, false);
        if (tile.Text_lv) tile.Text_lv->setString(std::to_string(record.unlock_lv));
    }
    // Comes after the playable and locked cases because it overrides them. Image_comesoon stays
    // hidden when the tile's own picture already is the coming-soon one.
    if (record.opening == 0) {
        show(tile.Image_down, false);
        show(tile.Image_comesoon, !comingSoonPic);
    } else {
        show(tile.Image_comesoon, false);
    }
    if (shown(tile.Image_comesoon)) {
        show(tile.Image_lock, false);
        show(tile.Image_down, false);
    }
    show(tile.Text_prizes, false);
}

// A machine that isn't open ignores the tap. A playable one is entered if it is on disk, and
// otherwise only downloaded, so entering takes another tap. A locked one slides out its level
// flag.
void MainUIWnd::onThemeTap(Tile& tile) {
    MainUIData* lobby = lobbyData();
    if (!lobby || !lobby->isThemeOpening(tile.id)) return;
    if (lobby->getThemeStateByID(tile.id)) {
        downloadOneTheme(tile.Button_theme, tile.id, false);
        return;
    }
    // Taps during a running slide are ignored, since a second slide would begin from a shifted
    // position. The flag is cleared at the end of the sequence in moveFl.
    if (tile.slide) return;
    tile.slide = true;
    moveFl(tile);
}

void MainUIWnd::moveFl(Tile& tile) {
    auto flag = tile.Image_lv;
    if (!flag) {
        // With no flag node there is no sequence to clear the mark, so it is cleared here.
        tile.slide = false;
        return;
    }
    flag->stopActionByTag(kSlideTag);
    // The two moves cancel out, which brings the flag back to its start. A flag 120 wide at scale
    // 0.5 moves 60 out and 60 back.
    const float width = flag->getContentSize().width * flag->getScaleX();
    // The tile arrives as a plain reference, so its shared owner is looked up to get a weak
    // pointer. The final callback can then run harmlessly after the tile has gone.
    std::weak_ptr<Tile> weak;
    for (auto& t : tiles_)
        if (t.get() == &tile) weak = t;
    auto slide = engine::Sequence::create(
        {engine::MoveBy::create(kSlideSeconds, {width, 0}), engine::DelayTime::create(kSlideHold),
         engine::MoveBy::create(kSlideSeconds, {-width, 0}), engine::CallFunc::create([weak] {
             if (auto t = weak.lock()) t->slide = false;
         })});
    slide->setTag(kSlideTag);
    flag->runAction(slide);
}

// ---- downloads ----

void MainUIWnd::downloadOneTheme(const engine::NodePtr& sender, int id, bool isEnterAfterDown) {
    // A machine already on disk is entered at once, whatever isEnterAfterDown says.
    if (downloadState(id) == 1) {
        PlayMusic();
        sendEnter(id);
        return;
    }
    Tile* tile = tileOfControl(sender);
    if (!tile) tile = tileById(id);
    if (!tile) return;
    const auto& control = tile->themeControl;
    if (control->isDownload) return;
    std::string version = userdata_util::get_str(setting_key::themeVersionNew(id));
    // When no newer version is announced, the recorded one is fetched. If both are empty,
    // startDownload puts the tile back as it was.
    if (version.empty()) version = userdata_util::get_str(setting_key::themeVersion(id));
    startDownload(*tile, control, version, isEnterAfterDown, false);
}

void MainUIWnd::onUpdateThemeClick(const engine::NodePtr& sender, int id) {
    const std::string version = userdata_util::get_str(setting_key::themeVersionNew(id));
    if (version.empty()) return;
    Tile* tile = tileOfControl(sender);
    if (!tile) tile = tileById(id);
    // The update has a control of its own, so a running first download doesn't hold it back, nor
    // the other way round.
    if (!tile || tile->updateControl->isDownload) return;
    startDownload(*tile, tile->updateControl, version, false, true);
}

void MainUIWnd::startDownload(Tile& tile, const std::shared_ptr<DownloadControl>& control, const std::string& version,
                              bool isEnterAfterDown, bool isUpdate) {
    // The control keeps the ring and the ring keeps this callback, so a strong capture would tie
    // them into a cycle.
    std::weak_ptr<DownloadControl> weakControl = control;
    auto ring = circleLoadingBar::create();
    auto node = ring->create({kRingPic, [weakControl] {
                                  if (auto c = weakControl.lock()) c->isDownload = false;
                              }});
    // Keeps the ring with the tile's control, while the download itself refers to it only weakly.
    control->ring = ring;
    show(tile.Image_downbg, true);
    if (node && tile.csb) {
        if (tile.Image_downbg) node->setPosition(tile.Image_downbg->getPosition());
        tile.csb->addChild(node, kRingOrder);
    }
    show(tile.Image_down, false);
    // Undoes the changes made above when no download can be started. An update gets its badge
    // worked out again, and a first download gets Image_down back.
    auto giveUp = [&] {
        ring->remove();
        show(tile.Image_downbg, false);
        control->isDownload = false;
        if (isUpdate)
            handleThemeStateInfo(tile);
        else
            show(tile.Image_down, true);
    };
    if (version.empty()) {
        engine::logInfo("MainUIWnd: no version of machine " + std::to_string(tile.id) + " is known; nothing to fetch");
        giveUp();
        return;
    }
    std::shared_ptr<DownloadPic> down = DownloadPic::create();
    if (!down) {
        giveUp();
        return;
    }
    auto download = std::make_shared<ThemeDownload>();
    download->version = version;
    download->id = tile.id;
    download->isEnterAfterDown = isEnterAfterDown;
    download->isUpdate = isUpdate;
    download->ring = ring;
    download->control = control;
    // Handles instead of owning pointers let a report find out that the lobby scene has been
    // destroyed.
    download->screen = handle();
    download->Image_downbg = tile.Image_downbg ? tile.Image_downbg->handle() : engine::NodeHandle{};
    download->Image_down = tile.Image_down ? tile.Image_down->handle() : engine::NodeHandle{};
    download->Button_update = tile.Button_update ? tile.Button_update->handle() : engine::NodeHandle{};
    download->downloader = down;
    DownloadPic::CallbackRecord record;
    record.params = download;
    record.callback = [](const DownloadEvent& event, const std::any& params) {
        // The cast succeeds only for exactly the type stored in params above. If one is changed
        // without the other, the reports are silently dropped.
        if (const auto* d = std::any_cast<std::shared_ptr<ThemeDownload>>(&params); d && *d) onThemeReport(event, **d);
    };
    // Set before the request goes out. If a failure were reported within the call, setting it
    // afterwards would leave the tile marked as busy.
    control->isDownload = true;
    down->requestTheme(version, tile.id, std::move(record));
}

// ---- arrival and refresh ----

std::uint32_t MainUIWnd::computeExp() const {
    const Role& role = global().role;
    // Without a game manager the progress is 0, so the level bar shows as empty.
    return callMgr(
        global().gameMgr, "gameMgr:m_data",
        [&](GameManagerInterface& game) { return game.m_data().getLevelPercent(role.getlv(), role.getExp()); },
        std::uint32_t{0});
}

void MainUIWnd::query_lottery() {
    callMgr(global().uicenterMgr, "uicenterMgr:send_query_lottery_info_c2s",
            [](UICenterManagerInterface& m) { m.send_query_lottery_info_c2s(nlohmann::json::object()); });
}

void MainUIWnd::handleArrival() {
    const Role& role = global().role;
    // A new player is one at level 1 with no experience whose first bonus hasn't been offered; an
    // unsaved setting counts as not offered.
    if (role.getlv() == 1 && int64::i64_eq(role.getExp(), int64::i64(0)) &&
        userdata_util::get_bool(setting_key::FIRST_BONUS, true)) {
        // Saved before the window opens, so the next arrival takes the normal path. The return
        // below leaves any scene parameters unused on this first visit.
        userdata_util::save_bool(setting_key::FIRST_BONUS, false);
        withTopBar([](TopWndInterface& bar) { bar.SetCredits(std::string("0")); });
        openWnd(WND_NAME::FIRSTBONUS_WND);
        withTopBar([](TopWndInterface& bar) { bar.updateLvExp(0); });
        return;
    }
    // The cap is applied to the unsigned value before the cast, so 250 becomes 100.
    const int percent = static_cast<int>(std::min<std::uint32_t>(computeExp(), 100));
    withTopBar([percent](TopWndInterface& bar) {
        bar.SetCredits(std::nullopt);
        bar.updateLvExp(percent);
    });
    // An arrival without scene data stops here and doesn't ask for the lottery.
    if (std::holds_alternative<std::monostate>(data)) return;
    const auto* params = std::get_if<SceneParams>(&data);
    // Only the first match is followed, in the order card album, machine, tournament. Parameters
    // with both enterCard and a machine id open just the album, and scene data matching none of
    // them asks for the lottery.
    if (params && params->enterCard) {
        callMgr(global().cardMgr, "cardMgr:send_query_card_info_c2s",
                [](CollectCardManagerInterface& c) { c.send_query_card_info_c2s(true); });
    } else if (params && params->themeid) {
        // Passing true enters the machine once its package has arrived. An id that has no tile is
        // ignored.
        if (Tile* tile = tileById(*params->themeid)) downloadOneTheme(tile->Button_theme, tile->id, true);
    } else if (params && params->enterTournament) {
        openWnd(WND_NAME::RACELOBBYWND);
        hideWnd(WND_NAME::MAIN_BOTTOM_WND);
    } else {
        query_lottery();
    }
}

void MainUIWnd::refresh() {
    withTopBar([](TopWndInterface& bar) { bar.SetCredits(std::nullopt); });
    query_lottery();
    if (userdata_util::get_bool(setting_key::DailyFirstIn, false)) {
        // Stored before the check of SHOP_SALE further down, which reads this value in the same
        // call.
        userdata_util::save_int(setting_key::SHOP_SALE, global().SALE_TIME);
        withTopBar([](TopWndInterface& bar) { bar.modifyBuyCoinsVisible(false, std::nullopt); });
        openWnd(WND_NAME::SHOP_SALE_WND);
        // Cleared once the offer has been opened, so later refreshes skip this block until the
        // setting is true again.
        userdata_util::save_bool(setting_key::DailyFirstIn, false);
    }
    // A setting that was never saved reads as 0 and passes the test, so only a negative value
    // skips the call.
    if (userdata_util::get_int(setting_key::SHOP_SALE, 0) >= 0)
        withTopBar([](TopWndInterface& bar) { bar.modifyBuyCoinsVisible(false, std::nullopt); });
    withTopBar([](TopWndInterface& bar) { bar.updateFacebookPic(); });
}
