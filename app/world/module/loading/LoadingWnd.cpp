/*
 * Runs one trip through the loading scene, with the record's origin choosing the branch. init
 * builds the art and must come before start, which either schedules the lobby or checks the
 * machine's package version. A machine trip goes through gotoGame, directly or after a download,
 * and gotoGame opens the gate that lets setEnterPercent act. From there the percentages passed in
 * each frame drive the bar and finally request the game scene. Two flags, downloadEnded_ and
 * askedForGame_, keep late or repeated calls from switching scenes twice.
 */
#include "app/world/module/loading/LoadingWnd.h"

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_option.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/entergame/EntryArt.h"
#include "app/world/module/loading/LoadingManager.h"
#include "app/world/module/loading/PreLoadManager.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/color_layer.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/widgets.h"

namespace {

// What differs between the three looping animations; initUI fills in the sheet, texture and loop
// setting they share.
struct TripAnimation {
    const char* aniName;
    const char* picType;
    int len;
};
constexpr TripAnimation kBackground{"theme_load_bg", "theme_load_bg_", 5};
constexpr TripAnimation kMachine{"theme_load", "theme_load_", 2};
constexpr TripAnimation kText{"theme_load_text", "theme_load_text_", 8};

engine::Size winSize() { return engine::Director::instance().getWinSize(); }

}  // namespace

LoadingWnd::LoadingWnd(SceneParams params) : data(std::move(params)) {}

bool LoadingWnd::goesToMachine() const { return LoadingManager::goesToMachine(data); }

void LoadingWnd::init() {
    time1 = engine::clock().processSeconds();
    if (goesToMachine()) {
        initUI();
    } else {
        // The layout comes first because runCircle looks inside it for the node that holds the
        // second skeleton.
        initWorldUI();
        runCircle();
    }
}

void LoadingWnd::start() {
    if (!goesToMachine()) {
        // The callback holds a handle and its own copy of the record, so it can tell that the
        // window has gone without touching it, and then leaves the scene alone.
        engine::NodeHandle self = handle();
        scheduleOnce(
            [self, params = data](float) {
                if (self.expired()) return;
                callMgr(global().sceneMgr, "sceneMgr:showWorld", [&](SceneManager& s) { s.showWorld(params); });
            },
            kLobbyDelaySeconds, "LoadingWnd.showWorld");
        return;
    }
    // The machine id names folders and settings keys, and it may come from a server notice.
    if (!data.tag || *data.tag <= 0) {
        engine::logWarning("LoadingWnd: " + (data.tag ? std::to_string(*data.tag) : std::string("no")) +
                           " machine id is not a positive id; back to the lobby");
        backToLobby();
        return;
    }
    // From here the tag is present and positive, which checkThemeUpdate relies on when it
    // dereferences it unchecked.
    checkThemeUpdate();
}

void LoadingWnd::checkThemeUpdate() {
    const int tag = *data.tag;
    const std::string newVersion = userdata_util::get_str(setting_key::themeVersionNew(tag));
    const std::string installed = userdata_util::get_str(setting_key::themeVersion(tag));
    // The versions are compared for equality, not order: with "7" installed, a listed "8" or "6"
    // both start a download, while "7" or an empty entry goes straight to the game.
    if (newVersion.empty() || newVersion == installed) {
        gotoGame();
        return;
    }
    if (game_load_bar) game_load_bar->setPercent(kDownloadPercent);
    std::shared_ptr<DownloadPic> down = DownloadPic::create();
    if (!down) {
        downloadEnded_ = true;
        backToLobby();
        return;
    }
    // Held weakly so that a pending download doesn't keep a closed window alive. shared_from_this
    // needs the window to be owned by a shared_ptr already, so this can't move into the
    // constructor.
    std::weak_ptr<LoadingWnd> self = std::static_pointer_cast<LoadingWnd>(shared_from_this());
    DownloadPic::CallbackRecord record;
    record.params = ThemeDownloadParams{newVersion, down, tag};
    record.callback = [self](const DownloadEvent& event, const std::any& params) {
        auto wnd = self.lock();
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, so the
        // check below covers that case too.
        const auto* download = std::any_cast<ThemeDownloadParams>(&params);
        if (!wnd || !download) {
            engine::logInfo("LoadingWnd: a package report arrived after its loading window had gone");
            return;
        }
        wnd->onThemeDownload(event, *download);
    };
    down->requestTheme(newVersion, tag, std::move(record));
}

void LoadingWnd::onThemeDownload(const DownloadEvent& event, const ThemeDownloadParams& params) {
    // The first final report decides the trip; anything after it would start preloading or leave
    // for the lobby a second time.
    if (downloadEnded_) return;
    if (event.isFailed()) {
        downloadEnded_ = true;
        backToLobby();
        return;
    }
    if (!event.isDone()) return;  // the bar stays where it is while the package arrives
    downloadEnded_ = true;
    if (auto& option = global().useroption) {
        option->editTheme({userdata_option::ThemeEdit(params.themeID, 1)});
        option->WriteSaveLoad();
    }
    // Saved only once the package is complete. A failed download leaves the old value in place, so
    // the versions still differ on the next trip and the download is tried again.
    userdata_util::save_str(setting_key::themeVersion(params.themeID), params.ver);
    gotoGame();
}

// The fresh record names GAME_WND rather than the MAINUI_WND that goesToMachine looks for, so the
// next loading window takes the lobby branch. It carries no machine id.
void LoadingWnd::backToLobby() {
    SceneParams toLobby;
    toLobby.wnd_name = std::string(WND_NAME::GAME_WND);
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& s) { s.enterLoadingScene(std::move(toLobby)); });
}

std::string LoadingWnd::machineResourceFolder() const {
    auto& files = engine::FileUtils::instance();
    const std::string package =
        files.getWritablePath() + "deploy/themes/" + std::to_string(data.tag.value_or(0)) + "/res/";
    // The payline table serves as the marker of an installed package; without it the whole folder
    // is passed over.
    if (files.isFileExist(package + kThemeLineTable)) return package;
    const std::string own = files.fullPathForFilename(std::string("res/") + kThemeLineTable);
    const std::string suffix = kThemeLineTable;
    // Cuts the table's 25-character relative path off the full one:
    // "/app/res/data/game_theme_line.json" becomes "/app/res/", keeping the final slash that
    // gotoGame's concatenation needs. The length is tested first because the unsigned subtraction
    // would wrap on a shorter path.
    if (own.size() >= suffix.size() && own.compare(own.size() - suffix.size(), suffix.size(), suffix) == 0)
        return own.substr(0, own.size() - suffix.size());
    engine::logWarning("LoadingWnd: the client's own res/" + suffix + " is missing");
    return {};
}

void LoadingWnd::gotoGame() {
    // Opens setEnterPercent's gate; earlier percentages would overwrite the bar's download value
    // and could count as this trip's completion.
    startLoad = true;
    const std::string folder = machineResourceFolder();
    auto& files = engine::FileUtils::instance();
    files.purgeCachedEntries();
    // Folders of machines entered earlier stay behind it, so the latest machine's files win.
    if (!folder.empty()) files.addSearchPath(folder, true);
    // The machine's two sheets are named by full folder, the two common ones through the search
    // paths. With an empty folder the first two become relative and are looked up the same way.
    // All four are queued before the loader starts.
    callMgr(global().preloadMgr, "preloadMgr:startLoader", [&](PreLoadManager& p) {
        p.addPreLoadByFile(folder + "ui/csdResources/game_theme/game_theme.plist");
        p.addPreLoadByFile(folder + "ui/csdResources/paytable/paytable.plist");
        p.addPreLoadByFile("ui/csdResources/number/number.plist");
        p.addPreLoadByFile("ui/csdResources/game_common/game_common.plist");
        p.startLoader();
    });
}

void LoadingWnd::setEnterPercent(int percent) {
    if (!startLoad) return;
    if (game_load_bar) game_load_bar->setPercent(static_cast<float>(percent));
    if (percent < 100 || askedForGame_) return;
    time2 = engine::clock().processSeconds();
    // With time1 at 3.0, a reading of 4.0 still returns, as exactly one second isn't enough, and
    // 4.5 goes on. Returning here loses nothing, since the next frame's percentage repeats the
    // test.
    if (time2 - time1 <= kMinimumSeconds) return;
    // Set before the request, so further frames at 100 percent don't ask for the scene again.
    askedForGame_ = true;
    callMgr(global().sceneMgr, "sceneMgr:enterGameScene", [this](SceneManager& s) { s.enterGameScene(data); });
}

void LoadingWnd::initUI() {
    const engine::Size win = winSize();
    // Added first so that it lies behind the rest of the art.
    addChild(engine::ColorLayer::create({0, 0, 0, 255}));
    auto build = [&](const TripAnimation& a, engine::Vec2 at) {
        AnimateParams params;
        params.picType = a.picType;
        params.pic = kAnimationTexture;
        params.plist = kAnimationSheet;
        params.type = animate::animateType_display;
        params.loop = true;
        params.aniName = a.aniName;
        params.len = a.len;
        auto node = animate_.create(params);
        node->setPosition(at);
        addChild(node);
    };
    build(kBackground, {win.width / 2, win.height / 2});
    build(kMachine, {win.width / 2, win.height / 2});
    // Sits 100 units below the progress bar: on a 720-high screen the bar is at 240 and the text
    // at 140.
    build(kText, {win.width / 2, win.height / 3 - 100});

    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kCommonSheet);  // once; kept loaded
    // Found by frame name, so the sheet has to be loaded beforehand. The background is added
    // before the bar at the same position, which leaves the bar drawn on top.
    auto barBg = engine::Sprite::createWithSpriteFrameName("common_probarbg.png");
    barBg->setPosition(win.width / 2, win.height / 3);
    addChild(barBg);
    game_load_bar = engine::Node::create<engine::ui::LoadingBar>();
    game_load_bar->loadTexture("common_proBar.png");
    game_load_bar->setPosition(win.width / 2, win.height / 3);
    game_load_bar->setPercent(0);
    addChild(game_load_bar);
}

void LoadingWnd::initWorldUI() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(entry_art::kSheet, entry_art::kSheetTexture);
    auto layout = engine::ui::LayoutLoader::instance().load(kLobbyLayout);
    // loginCsb stays null in this case, and runCircle then shows its centred skeleton alone.
    if (!layout) return;  // logged by the loader
    loginCsb = layout.root;
    entry_art::placeOnScreen(*this, loginCsb);
}

void LoadingWnd::runCircle() {
    const engine::Size win = winSize();
    loadingCircle = engine::SkeletonAnimation::create(kLoginSkeleton, kLoginAtlas);
    loadingCircle->setPosition(win.width / 2, win.height / 2);
    addChild(loadingCircle);
    loadingCircle->setAnimation(0, "login_loading", true);

    // A missing layout and a layout without this node end the same way: the login skeleton is
    // skipped and loginAnimation stays null.
    engine::NodePtr holder = loginCsb ? loginCsb->getChildByPath("Node_bottom/FX_Login") : nullptr;
    if (!holder) return;
    loginAnimation = engine::SkeletonAnimation::create(kLoginSkeleton, kLoginAtlas);
    holder->addChild(loginAnimation);
    loginAnimation->setAnimation(0, "login", true);
}
