#pragma once
// The lobby screen as the running lobby builds it: the lobby controller with its own window factories
// on a lobby scene, a recording network, a player at level 3 (past the first-login bonus), and helpers to build the
// screen with scene data, find tiles and touch them.
#include <memory>
#include <string>
#include <vector>

#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/main_ui/MainUIWnd.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

namespace testing_support {

class LobbyScreenTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        makeController();
        global().role.lv = 3;
        global().role.exp = int64::i64(100);
        global().role.gold = int64::i64(5000);
    }

    static ThemeRecord row(int id, int unlockLv = 1, int opening = 1, int needmoney = 0, std::string pic = {}) {
        ThemeRecord r;
        r.themeID = id;
        r.name = "m" + std::to_string(id);
        r.unlock_lv = unlockLv;
        r.opening = opening;
        r.needmoney = needmoney;
        r.themetoppic = pic.empty() ? "gameList_theme_1.png" : std::move(pic);
        return r;
    }
    std::vector<ThemeRecord>& themes() { return controller->m_data()->m_ConfigDataInfo; }

    // The lobby scene entered with `data`; the screen it built.
    std::shared_ptr<MainUIWnd> enter(SceneData data = {}) {
        sceneMgr().showWorld(std::move(data));
        director().applyPendingScene();
        return screen();
    }
    std::shared_ptr<MainUIWnd> screen() { return std::dynamic_pointer_cast<MainUIWnd>(controller->lobbyScreen()); }

    int sentCount(int msgid) const {
        int n = 0;
        for (const auto& m : network->sent) n += m.value("msgid", 0) == msgid;
        return n;
    }
    static bool shown(const engine::NodePtr& node) { return node && node->isVisible(); }
    static engine::Vec2 centre(const engine::NodePtr& node) {
        const engine::Size s = node->getContentSize();
        return node->convertToWorldSpace({s.width / 2, s.height / 2});
    }
    // Scrolls the row so that the tile of `id` stands at the list's left edge; the tile.
    MainUIWnd::Tile& inView(MainUIWnd& s, int id) {
        MainUIWnd::Tile* tile = s.tileById(id);
        EXPECT_TRUE(tile) << id;
        s.list()->setInnerContainerPosition({-tile->cell->getPositionX(), 0});
        return *tile;
    }
    void tapTile(MainUIWnd& s, int id) {
        tapAt(centre(inView(s, id).Button_theme).x, centre(s.tileById(id)->Button_theme).y);
    }
    // Steps the frame loop `seconds` in 1/60 s frames.
    void run(double seconds) { director().stepFrames(static_cast<int>(seconds * 60 + 0.5)); }
};

}  // namespace testing_support
