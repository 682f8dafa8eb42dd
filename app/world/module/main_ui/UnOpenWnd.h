#pragma once
// The coming-soon notice of the features not yet open (golden egg, tournaments, the card help): the
// end of any touch, anywhere, closes it.
#include "app/world/module/main_ui/LobbyPopup.h"

class UnOpenWnd : public LobbyPopup {
public:
    static constexpr const char* kLayout = "ui/common/common_unopened.csb";

    UnOpenWnd();
    void init() override;
};
