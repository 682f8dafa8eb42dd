#pragma once
// The treasure machine's help: its rules, drawn by the layout. Any touch, or Button_close, closes it;
// the machine under it stays as it was.
#include "app/world/base/BaseWnd.h"

class ActivityIntroWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/activity/activity_introduction.csb";

    void init() override;
    void onCloseWnd();
    engine::NodePtr csb;
};
