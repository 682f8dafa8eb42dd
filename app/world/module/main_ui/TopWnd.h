#pragma once
// The top bar: coins, level and experience, status tier, the sale offer and the buttons to the shop,
// the sale, the daily wheel, the status programme, the coming-soon feature, the settings and the
// social login. One class for the lobby ("lobby"), the machines ("game") and the tournament lobby.
// It is driven by the lobby controller's 20 ms job through updateFrame; touches outside its own
// controls reach the screen below (no swallowing listener, no frame, no dim layer).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/utils/int64.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/module/main_ui/TopWndInterface.h"

namespace engine {
class SkeletonAnimation;
namespace ui {
class Button;
class LoadingBar;
class Text;
class ImageView;
}  // namespace ui
}  // namespace engine

class TopWnd : public BaseWnd, public TopWndInterface {
public:
    static constexpr const char* kLayout = "ui/common/commonTopUI.csb";
    static constexpr const char* kTipLayout = "ui/common/LevelTip.csb";
    static constexpr const char* kSheet = "ui/csdResources/common/common.plist";
    static constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
    static constexpr const char* kSkeleton = "spine/main_up.json";
    static constexpr const char* kAtlas = "spine/main_up.atlas";
    static constexpr const char* kLevelBarTimer = "handle_process";
    static constexpr int kTipOrder = 99999;

    // "game" builds the machine bar; any other mode the lobby bar.
    explicit TopWnd(std::string mode);
    void init() override;
    void onExit() override;

    // One tick: the coin count, then the counted seconds of the gesture and the sale.
    void updateFrame(std::int64_t now);

    // ---- TopWndInterface ----
    void SetCredits(std::optional<std::string> text) override;
    void updateCredits(std::optional<int64::Int64> target) override;
    void updateLvExp(int percent) override;
    void modifyFreeSpin(int count, bool shown) override;
    void refresh() override;
    void modifyBuyCoinsVisible(bool visible, std::optional<int> seconds) override;
    bool getBuyCoinsVisible() const override;
    void updateDailyState(bool shown) override;
    void updateFacebookPic() override;
    void enterTournament() override;
    void leaveTournament() override;
    void shopCallback() override;

    // The level-bar animation runs; stopLevelBar stops it and leaves the bar where it is.
    bool levelBarRunning() const { return handle_process; }
    void stopLevelBar();

    // The button releases, as the layout's controls call them.
    void onBuyCoins();
    void onDeal();
    void onWifi();
    void onLobby();
    void onFacebook();
    void onLevel();
    void hideLvTip();

    // ---- state, read by tests ----
    int64::Int64 last_gold;
    std::optional<int64::Int64> gold_aim;
    int64::Int64 gold_per_frame;
    int process = 0;
    bool handle_process = false;
    int sale_time = 0;
    double sale_count = 0;
    std::optional<std::int64_t> lastTime;
    int wifi_count = 0;
    std::optional<int> wifi_timer;
    std::optional<bool> enterRace;
    std::string fbname;
    std::string mode;
    engine::NodePtr csb;
    engine::NodePtr lvTip;  // the full-screen layer holding the level tip, once made
    std::shared_ptr<engine::ui::Text> Text_goldenNum, Text_lv;
    std::shared_ptr<engine::ui::LoadingBar> LoadingBar;

    // A control of the layout by name (searched through the whole layout); null when missing.
    engine::NodePtr control(const std::string& name) const;

private:
    void wireButtons();
    void updatePayout();
    void updateSaleTime(double seconds);
    void countedSecond();
    void showSaleDigits(int seconds);
    void initLvTip();
    void loopAnim();
    void setAnim(const std::string& holder, const std::string& name, float timeScale);
    void showMode(bool lobbyControls);
    void setLevelBar(int percent);
    void showGold(const int64::Int64& amount);
};
