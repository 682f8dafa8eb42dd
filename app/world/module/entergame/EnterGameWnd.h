#pragma once
// The entry window: the game's artwork with the login skeleton along the bottom strip and the
// loading skeleton in the middle of the screen while the update check runs. Status texts and
// percentages only reach the debug log.
#include <memory>
#include <string>

#include "app/world/base/BaseWnd.h"

namespace engine {
class SkeletonAnimation;
}

class EnterGameWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Login/enter_game.csb";
    static constexpr const char* kSkeleton = "spine/login.json";
    static constexpr const char* kAtlas = "spine/login.atlas";

    // Builds the window and starts both skeletons.
    void init() override;
    // Loads the layout and fits it to the screen.
    void initUI();
    // Starts the login skeleton (`loginAnim`) and the loading skeleton (`loadingAnim`).
    void runCircle();
    // Removes the loading skeleton.
    void stopCircle();
    void setText(const std::string& text);
    void setLoadingPercent(double percent);

    // ---- fields ----
    engine::NodePtr loginCsb;
    engine::NodePtr Node_bottom;
    engine::NodePtr FX_Login;
    std::shared_ptr<engine::SkeletonAnimation> loginAnim;
    std::shared_ptr<engine::SkeletonAnimation> loadingAnim;
};
