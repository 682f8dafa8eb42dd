#pragma once
// The status programme window. The status page shows the player's tier (icon, name one word per
// line), points and the progress bar towards the next tier; the benefits page is a horizontal table
// of every tier's four benefits, the player's column highlighted, with page dots that follow the
// scroll. It reads the player record and the lobby's status tables as they are when it opens and
// changes nothing. A touch that ends outside the background closes it.
#include <optional>
#include <string>
#include <vector>

#include "app/world/module/main_ui/LobbyPopup.h"

struct RewardsRecord;

namespace engine::ui {
class ScrollView;
}

class RewardsWnd : public LobbyPopup {
public:
    static constexpr const char* kLayout = "ui/rewards/rewards_main.csb";
    static constexpr const char* kTitleLayout = "ui/rewards/rewards_item_title.csb";
    static constexpr const char* kColumnLayout = "ui/rewards/rewards_item_column.csb";
    static constexpr const char* kDescTable = "data/rewards_desc.json";
    static constexpr const char* kDotOn = "circle_bar_green.png";
    static constexpr const char* kDotOff = "circle_bar_gray.png";
    static constexpr float kMinFill = 60;
    static constexpr float kFillInset = 15;
    static constexpr float kSecondPageX = -540;
    static constexpr float kThirdPageX = -1078;
    static constexpr int kBenefitRows = 4;

    // The progress bar: how full it is, how wide its fill is in a frame `frameWidth` wide, and the
    // percent text. `nextExp` is the next tier's threshold, absent at the top tier.
    struct Progress {
        double fraction = 1;
        float fillWidth = 0;
        std::string percent;
    };
    static Progress progressOf(long long points, std::optional<long long> nextExp, float frameWidth);
    // The tier name with each space-separated word on its own line.
    static std::string wordPerLine(const std::string& name);
    // A benefit factor in its shortest decimal form (2, 1.5).
    static std::string shortNumber(double value);
    // The page dot (1 to 3) that an inner container x lights.
    static int pageAt(float innerX);

    RewardsWnd();
    void init() override;

    // ---- the inner steps, in the order the opening runs them ----
    void initVipInfo();
    void addTouchEvent(TouchEndCallback callback = {}) override;
    void registEvent();
    void _initFormList();

    void showBenefits(bool benefits);
    void setPageDots(float innerX);

    engine::Rect bgRect;  // the close-by-tap rectangle of "Image_1"
    std::shared_ptr<engine::ui::ScrollView> scroll;
    engine::NodePtr title;           // the title column
    std::vector<std::string> descs;  // rewards_desc.json's `desc`, one per benefit row

private:
    void initFormTitle();
    void initOneFormInfo(int tier, const RewardsRecord& row);
    void showDesc(int row);
};
