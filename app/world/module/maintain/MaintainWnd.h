#pragma once
// The maintenance notice: a black dim layer (alpha 205) that takes every touch, the layout
// "ui/common/maintain.csb" at the centre of the screen and the base window's swallowing listener. It
// leaves the screen only when someone hides "MaintainWnd" by name.
#include "app/world/base/BaseWnd.h"

class MaintainWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/common/maintain.csb";
    static constexpr std::uint8_t kDimAlpha = 205;

    void init() override;
    // Hides "MaintainWnd" by name; nothing in the window calls it.
    void onCloseWnd();
};
