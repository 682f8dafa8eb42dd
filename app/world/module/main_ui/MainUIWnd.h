#pragma once
// The lobby screen: the middle of the lobby scene, a horizontally scrolling row of machine tiles (three
// tiles, an arrow, three tiles...) from the lobby's theme table, each showing whether its machine is
// locked, needs a key, is coming soon, needs a download or has an update. A tap enters a downloaded
// machine or downloads it with a ring over its tile; a tap on a locked machine slides its level flag.
// Built by the lobby controller with the scene data, it also handles what the player arrived for.
// Touches go straight to the list and the tiles (no frame, no dim layer, no swallowing listener).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/SceneParams.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/circleLoadingBar.h"

struct ThemeRecord;
namespace engine::ui {
class Button;
class ScrollView;
class Text;
}  // namespace engine::ui

class MainUIWnd : public LobbyScreen {
public:
    static constexpr const char* kLayout = "ui/common/common_middle.csb";
    static constexpr const char* kTileLayout = "ui/gameHall/Theme.csb";
    static constexpr const char* kSheets[] = {"ui/csdResources/common/common.plist", "ui/csdResources/ad/ad.plist",
                                              "ui/csdResources/gameList/gameList.plist", "ani/wifi.plist"};
    static constexpr const char* kComingSoonPic = "gameList_comesoon.png";
    static constexpr const char* kArrowPic = "common_arrow.png";
    static constexpr const char* kRingPic = "common_processbar.png";
    static constexpr float kListLeft = 100;            // the list's left edge from the screen's, whatever its width
    static constexpr float kCellGap = 40;              // between cells
    static constexpr float kTapDistance = 100.0f / 6;  // a touch moving farther is a drag
    static constexpr float kSlideSeconds = 0.3f, kSlideHold = 2.0f;
    static constexpr int kRingOrder = 100;

    // One download control of a tile (its picture and its update badge): busy while its download runs
    // and until its ring has finished.
    struct DownloadControl {
        bool isDownload = false;
        std::shared_ptr<circleLoadingBar> ring;
    };
    // One machine tile and its elements.
    struct Tile {
        int id = 0;
        const ThemeRecord* record = nullptr;  // a row of the lobby data's theme table
        engine::NodePtr cell, csb, Image_lock, Image_down, Image_lockkey, Image_unlockme, Image_lv, Image_comesoon,
            Image_jackpot, Text_prizes, Image_downbg;
        std::shared_ptr<engine::ui::Button> Button_theme, Button_update;
        std::shared_ptr<engine::ui::Text> Text_lv;
        bool slide = false;  // the level flag is sliding
        std::shared_ptr<DownloadControl> themeControl = std::make_shared<DownloadControl>();
        std::shared_ptr<DownloadControl> updateControl = std::make_shared<DownloadControl>();
        // the touch on the picture: where it began and whether it moved into a drag
        engine::Vec2 touchBegan;
        bool dragged = false;
    };

    explicit MainUIWnd(SceneData data);
    void init() override;

    // ---- LobbyScreen ----
    // The lobby controller's one-second job: nothing to do.
    void updateFrame(std::int64_t) override {}
    // The balance, the bonus-readiness query, the day's first sale offer, the buy button, the photo.
    void refresh() override;

    // The level-bar percent of the player's level and experience (the machine tables' rule).
    std::uint32_t computeExp() const;
    // Message 61 with an empty record; the reply goes to the bottom bar.
    void query_lottery();
    // Shows and hides the tile's badges by the machine's state.
    void handleThemeStateInfo(Tile& tile);
    // Slides the level flag out by its width and back (2.6 s); clears the tile's slide flag after.
    void moveFl(Tile& tile);
    // Enters a downloaded machine (click sound, message 31); otherwise downloads it with a ring over
    // the tile, entering it after the download when `isEnterAfterDown`. `sender` is the tile's picture.
    void downloadOneTheme(const engine::NodePtr& sender, int id, bool isEnterAfterDown = false);
    // Downloads the announced version of the machine; `sender` is the tile's update badge.
    void onUpdateThemeClick(const engine::NodePtr& sender, int id);

    // ---- the list, read by tests ----
    std::shared_ptr<engine::ui::ScrollView> list() const { return list_; }
    const std::vector<engine::NodePtr>& cells() const { return cells_; }
    Tile* tileById(int id);
    const SceneData& sceneData() const { return data; }
    engine::NodePtr csbNode() const { return csb; }

private:
    void initBackground();
    void _initThemeList();
    std::shared_ptr<Tile> makeTile(const ThemeRecord& record);
    void wireTile(const std::shared_ptr<Tile>& tile);
    void onThemeTap(Tile& tile);
    void handleArrival();
    // Shows the ring and the backdrop over the tile and requests `version`; see the download context.
    void startDownload(Tile& tile, const std::shared_ptr<DownloadControl>& control, const std::string& version,
                       bool isEnterAfterDown, bool isUpdate);
    Tile* tileOfControl(const engine::NodePtr& sender);

    SceneData data;
    std::shared_ptr<engine::ui::ScrollView> list_;
    std::vector<engine::NodePtr> cells_;
    std::vector<std::shared_ptr<Tile>> tiles_;
};
