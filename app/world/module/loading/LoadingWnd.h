#pragma once
// The loading window, one per trip through the loading scene.
//
// Toward a machine it first brings the machine's theme package up to date when the download server
// lists a newer version, then preloads the machine's four sprite sheets one per frame with a progress
// bar, and enters the game scene once loading is complete and more than one second of the process's
// processor time has passed since the window was built. Toward the lobby it shows the entry art and
// shows the lobby one second later.
#include <memory>
#include <optional>
#include <string>

#include "app/base_ui/animate.h"
#include "app/network/DownloadPic.h"
#include "app/scenes/SceneParams.h"
#include "app/world/base/BaseWnd.h"

namespace engine {
class SkeletonAnimation;
namespace ui {
class LoadingBar;
}
}  // namespace engine

class LoadingWnd : public BaseWnd {
public:
    static constexpr const char* kAnimationSheet = "res/ani/theme_load.plist";
    static constexpr const char* kAnimationTexture = "res/ani/theme_load.png";
    static constexpr const char* kCommonSheet = "ui/csdResources/common/common.plist";  // the progress bar
    static constexpr const char* kLobbyLayout = "ui/Login/enter_game.csb";
    static constexpr const char* kLoginSkeleton = "spine/login.json";
    static constexpr const char* kLoginAtlas = "spine/login.atlas";
    static constexpr const char* kThemeLineTable = "data/game_theme_line.json";
    static constexpr int kDownloadPercent = 10;        // the bar while a package downloads
    static constexpr double kMinimumSeconds = 1.0;     // of processor time, toward a machine
    static constexpr float kLobbyDelaySeconds = 1.0f;  // toward the lobby

    // What the downloader hands back with each report of the package download.
    struct ThemeDownloadParams {
        std::string ver;                    // the version being installed
        std::shared_ptr<DownloadPic> down;  // kept alive until its final report
        int themeID = 0;
    };

    explicit LoadingWnd(SceneParams data);
    // Takes the first process-clock reading and builds the art of the trip.
    void init() override;
    // Begins the trip once the window is on its layer: the package check toward a machine, the delayed
    // switch toward the lobby.
    void start();

    // The preloader's percentage, each frame, toward a machine: ignored until preloading has started.
    void setEnterPercent(int percent);
    // Puts the machine's resource folder first in the search paths and queues its four sheets.
    void gotoGame();
    // The machine-trip art: black screen, three frame animations and the progress bar.
    void initUI();
    // The lobby-trip art: the entry layout fitted to the screen.
    void initWorldUI();
    // The lobby-trip skeletons.
    void runCircle();

    // The machine's resource folder: its installed package's "res" folder when that holds the
    // machine's table, else the client's own resources.
    std::string machineResourceFolder() const;

    // ---- fields ----
    double time1 = 0;  // process-clock reading when the window was built
    double time2 = 0;  // the reading at the last complete percentage
    bool startLoad = false;
    std::shared_ptr<engine::ui::LoadingBar> game_load_bar;
    engine::NodePtr loginCsb;  // the lobby-trip layout
    std::shared_ptr<engine::SkeletonAnimation> loadingCircle, loginAnimation;
    SceneParams data;

    bool hasAskedForGame() const { return askedForGame_; }

private:
    bool goesToMachine() const;
    void checkThemeUpdate();
    void onThemeDownload(const DownloadEvent& event, const ThemeDownloadParams& params);
    void backToLobby();

    animate animate_;
    bool downloadEnded_ = false;
    bool askedForGame_ = false;
};
