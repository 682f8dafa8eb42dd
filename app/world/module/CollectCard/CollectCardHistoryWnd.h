#pragma once
// The card history (CARDHISTORY_WND): nine sample rows of a received card, each with the date the
// window opened, on the lobby's lower window layer. Its ways out are return (the album) and the help menu.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/CollectCard/card_ui.h"

namespace engine::ui {
class ScrollView;
}

class CollectCardHistoryWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Card/CardHistory.csb";
    static constexpr const char* kCard = "ui/Card/CardInfo.csb";
    static constexpr float kRowWidth = 1600, kRowHeight = 200, kRowGap = 10;
    struct HistoryRow {
        nlohmann::json data = nlohmann::json::object();
        std::string from;
        int time = 10;
    };

    void init() override;
    // The local date of the clock now, "YYYYMMDD".
    static std::string today();

    std::vector<HistoryRow> m_HistoryListInfo = std::vector<HistoryRow>(9);
    std::vector<engine::NodePtr> rows;
    std::shared_ptr<engine::ui::ScrollView> list;
    card_ui::HelpMenu help;
    engine::NodePtr topBar;

private:
    void _initHistoryList();
    engine::NodePtr _initOneHistory(const std::string& date);
};
