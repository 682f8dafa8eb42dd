/*
 * Builds the album window from the set table. init loads the sheets, the top bar and the body
 * layout, wires the bar's buttons, then lays the covers out in the scroll view. The first cover's
 * picture size fixes the grid, geometry turns it into a scroll height, and rows are placed
 * downwards from that height. The model supplies the table, the open state and the owned counts;
 * it must outlive the window, which keeps a plain pointer to it. The covers share touchStart_ and
 * dragged_, which tell a tap from a scroll.
 */
#include "app/world/module/CollectCard/CollectCardWnd.h"

#include <algorithm>
#include <cmath>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/CollectCard/CollectCardData.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using nlohmann::json;
using card_ui::hideWnd;
using card_ui::openWnd;

// Rounds the set count up to whole rows and adds 40 between rows and 100 of margin. With 7 sets, h
// 300 and a view of 800: 3 rows, 900 + 80 + 100 = 1080, which becomes the content height. rowY
// then gives 750 for row 1 and 70 for row 3, so 30 stays free above the grid and 70 below.
CollectCardWnd::Geometry CollectCardWnd::geometry(int sets, float h, float viewHeight) {
    Geometry g;
    g.rows = (sets + kColumns - 1) / kColumns;
    const float grid = static_cast<float>(g.rows) * h + static_cast<float>(std::max(g.rows - 1, 0)) * 40 + 100;
    // A grid shorter than the view takes the view's height, so its rows still hang from the top
    // edge.
    g.contentHeight = g.rows > 0 && grid > viewHeight ? grid : viewHeight;
    return g;
}

CollectCardWnd::CollectCardWnd(const CollectCardData& model) : model_(&model) {}

void CollectCardWnd::init() {
    PlayMusic(CLICK_SOUND);
    ctor();
    // The sheets must be cached before buildGrid runs, since addBadge creates its sprite from a
    // frame name.
    auto& frames = engine::SpriteFrameCache::instance();
    for (const char* sheet : card_ui::kSheets) frames.addSpriteFramesWithFile(sheet);
    bar_ = card_ui::loadTopBar(*this, true);
    csb = card_ui::loadCentred(*this, kBody, 1);
    if (csb && global().uiManager) global().uiManager->createBgForCard(*csb, *this, kBackdrop, 0);
    buildControls();
    buildGrid();
    addTouchEvent();
}

void CollectCardWnd::buildControls() {
    using card_ui::control;
    using card_ui::onRelease;
    onRelease(control(bar_, "Button_close"), [] { hideWnd(WND_NAME::CARD_WND); });
    card_ui::show(control(bar_, "Button_return"), false);
    card_ui::wireAlbumMenu(bar_, help_, WND_NAME::CARD_WND);
}

void CollectCardWnd::buildGrid() {
    scroll_ = card_ui::control<engine::ui::ScrollView>(csb, "ScrollView_cardTheme");
    if (!scroll_) {
        engine::logError("cards: the album layout has no ScrollView_cardTheme; no covers are shown");
        return;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const float left = scroll_->getPositionX();
    // The width follows the screen while the height stays the layout's: a screen of 1280 and an x
    // of 60 give a view 1160 wide.
    const engine::Size view{screen.width - 2 * left, scroll_->getContentSize().height};
    scroll_->setContentSize(view);
    scroll_->setInnerContainerSize(view);

    const json& sets = model_->m_configGroupInfo();
    const int n = static_cast<int>(sets.size());
    // Provisional, with cover height 0; the first cover replaces it before a row is placed.
    Geometry grid = geometry(n, 0, view.height);
    std::vector<engine::NodePtr> rows;
    for (int i = 0; i < n; ++i) {
        const json& row = sets[static_cast<std::size_t>(i)];
        const json groupID = row.value("groupID", json());
        auto cover = engine::Node::create<engine::ui::ImageView>();
        cover->loadTexture(json_table::textField(row, "pic"));
        // Must come before rowY is used: rows hang from contentHeight, so changing it later would
        // leave them misplaced.
        if (i == 0) {
            const engine::Size pic = cover->getContentSize();
            coverSize_ = {pic.width + 100, pic.height};
            grid = geometry(n, pic.height, view.height);
            scroll_->setInnerContainerSize({view.width, grid.contentHeight});
        }
        const int r = i / kColumns + 1, c = i % kColumns + 1;
        // Column 1 comes first in its row, so rows.back() below exists and is the row of the cover
        // in hand.
        if (c == 1) {
            auto rowNode = engine::Node::create<engine::Node>();
            rowNode->setContentSize({view.width, coverSize_.height});
            rowNode->setPosition(-190, grid.rowY(r, coverSize_.height));
            scroll_->getInnerContainer().addChild(rowNode);
            rows.push_back(rowNode);
        }
        // coverSize_.width carries an extra 100, taken off here because coverX adds its own. A
        // picture 200 wide gives x 300, 700 and 1100, which the row's -190 shifts to 110, 510 and
        // 910.
        cover->setPosition(Geometry::coverX(c, coverSize_.width - 100), coverSize_.height / 2);
        // Carries the set id to the touch handler; -1 stands for an id that is missing or not an
        // integer.
        cover->setTag(groupID.is_number_integer() ? groupID.get<int>() : -1);
        cover->setTouchEnabled(true);
        // Lets a touch that starts on a cover reach the scroll view too, so the grid can be
        // dragged by its covers.
        cover->setSwallowTouches(false);
        wireCover(cover);
        if (model_->isCardsOpen(groupID) == 1) addBadge(*cover, groupID, row);
        rows.back()->addChild(cover);
        covers_.push_back(cover);
    }
    scroll_->jumpToTop();
}

void CollectCardWnd::addBadge(engine::Node& cover, const json& groupID, const json& row) {
    auto badge = engine::Sprite::createWithSpriteFrameName("cardTheCom_numBg.png");
    const engine::Size size = cover.getContentSize();
    badge->setAnchorPoint({0.5f, 0.5f});
    // The centred anchor puts the badge's middle on the cover's top right corner.
    badge->setPosition(size.width, size.height);
    badge->setName("badge");
    auto label = engine::Node::create<engine::ui::Text>();
    label->setFontName(card_ui::kFont);
    label->setFontSize(36);
    label->setString(std::to_string(model_->getGroupCardCount(groupID)) + "/" +
                     std::to_string(json_table::wholeField(row, "limit")));
    label->setName("Text_num");
    const engine::Size bg = badge->getContentSize();
    label->setPosition(bg.width / 2, bg.height / 2);
    badge->addChild(label);
    cover.addChild(badge, 1);
}

void CollectCardWnd::wireCover(const engine::NodePtr& cover) {
    // The cast is used unchecked, which holds for the ImageViews buildGrid passes in.
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(cover);
    widget->addTouchEventListener([this](engine::ui::Widget& sender, engine::ui::TouchEventType type) {
        using T = engine::ui::TouchEventType;
        switch (type) {
            case T::Began:
                touchStart_ = sender.getTouchBeganPosition();
                dragged_ = false;
                sender.setScale(1.1f);
                break;
            case T::Moved: {
                sender.setScale(1);
                const engine::Vec2 at = sender.getTouchMovePosition();
                // Stays set until the next Began, so moving away and back is still no tap. The
                // limit is exclusive: a shift of (6, 8) measures exactly 10 and remains a tap.
                if (std::hypot(at.x - touchStart_.x, at.y - touchStart_.y) > kDragDistance) dragged_ = true;
                break;
            }
            case T::Ended:
                sender.setScale(1);
                if (dragged_) break;
                // The model is asked at release, not when the grid was built, so the answer is the
                // current one.
                if (model_->isCardsOpen(sender.getTag()) == 1)
                    openWnd(WND_NAME::CARDGROUP_WND, {sender.getTag()});
                break;
            case T::Canceled:  // the scroll view took the drag over
                sender.setScale(1);
                break;
        }
    });
}
