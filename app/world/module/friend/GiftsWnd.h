#pragma once
// The gifts inbox: received coin gifts to collect or send back, invitable friends, and the way into the
// friend picker. The friend manager builds it on MSG_LAYER and hands it the replies.
#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

class GiftsWnd : public BaseWnd {
public:
    GiftsWnd() = default;
    void init() override;

    // Reply 87's `collectinfos` (an absent list arrives as an empty array).
    void query_collect_back(const nlohmann::json& list);
    // Reply 96: the rows of the pending collect request are redrawn.
    void collect_success();
    // Closes through the window manager under GIFTS_WND.
    void onCloseWnd();
};
