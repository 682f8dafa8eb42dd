#pragma once
// The album (CARD_WND): every set of the set table as a cover in a vertically scrolling grid of three
// per row, open sets badged "owned/limit"; a tap (not a drag) on an open set's cover opens its set page.
// The grid and badges are built once; raising the album again shows them as built, scrolled as left.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/CollectCard/card_ui.h"
#include "engine/core/node.h"

class CollectCardData;
namespace engine::ui {
class ScrollView;
}

class CollectCardWnd : public BaseWnd {
public:
    static constexpr const char* kBody = "ui/Card/CardHome.csb";
    static constexpr const char* kBackdrop = "cardTheCom_homebg.png";
    static constexpr float kDragDistance = 10;
    static constexpr int kColumns = 3;

    // Where the grid puts things, for a cover of size (w, h) and a view of height `viewHeight`.
    struct Geometry {
        int rows = 0;
        float contentHeight = 0;
        static float coverX(int column, float w) { return column * (w + 100) + (column - 1) * 100; }
        float rowY(int row, float h) const { return contentHeight - (row * h + (row - 1) * 40) - 30; }
    };
    static Geometry geometry(int sets, float h, float viewHeight);

    explicit CollectCardWnd(const CollectCardData& model);
    void init() override;

    std::shared_ptr<engine::ui::ScrollView> scrollView() const { return scroll_; }
    const std::vector<engine::NodePtr>& covers() const { return covers_; }
    engine::NodePtr topBar() const { return bar_; }
    card_ui::HelpMenu& helpMenu() { return help_; }

private:
    void buildControls();
    void buildGrid();
    void addBadge(engine::Node& cover, const nlohmann::json& groupID, const nlohmann::json& row);
    void wireCover(const engine::NodePtr& cover);

    const CollectCardData* model_;
    engine::NodePtr bar_;
    std::shared_ptr<engine::ui::ScrollView> scroll_;
    std::vector<engine::NodePtr> covers_;
    engine::Size coverSize_;  // the first cover's picture size, its width plus 100
    engine::Vec2 touchStart_;
    bool dragged_ = false;
    card_ui::HelpMenu help_;
};
