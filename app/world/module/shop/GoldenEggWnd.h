#pragma once
// The golden-egg window: a dim backdrop, its layout and a close button; nothing else happens in it.
// It is registered under "GoldenEggWnd"; no control of the client opens it.
#include "app/world/base/BaseWnd.h"

class GoldenEggWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/shop/golden_egg.csb";
    static constexpr const char* kSheet = "ui/csdResources/common_second/common_second.plist";

    void init() override;
    // Closes the window by name.
    void onCloseWnd();
};
