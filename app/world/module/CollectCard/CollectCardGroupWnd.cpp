/*
 * Builds the page of one card set and redraws it in place as the player steps between sets. init
 * loads the layouts and then runs drawSet and showArrows; step moves groupID, the state those two
 * read, and runs them again. drawSet takes the set's rows from the model and pairs them with
 * tiles, which tileAt builds on first need and keeps for later sets, while fillTile puts a card's
 * data on a tile. The page keeps just the model's address, so the model must outlive it.
 */
#include "app/world/module/CollectCard/CollectCardGroupWnd.h"

#include <algorithm>
#include <cmath>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/CollectCard/CollectCardData.h"
#include "app/world/module/shop/ShopManager.h"
#include "engine/base/log.h"
#include "engine/render/sprite.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using nlohmann::json;
using card_ui::hideWnd;
using card_ui::openWnd;

CollectCardGroupWnd::CollectCardGroupWnd(const CollectCardData& model, int id) : groupID(id), model_(&model) {}

// The product is rounded down, so a fractional bet never promises a coin too many: 1001 gold at
// bet 1.5 is 1501.5 and reads "1501 Coins!". The "%.0f" format prints large amounts in full,
// without an exponent.
std::string CollectCardGroupWnd::awardText(std::int64_t gold, double bet) {
    const double coins = std::floor(static_cast<double>(gold) * bet);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", coins);
    return std::string(text) + " Coins!";
}

// The order matters: csb must be loaded before the controls, the set's contents and the arrows are
// looked up in it, and maxGroupNum must be read before showArrows. The count is read once, so the
// range of the arrows stays as it was when the page opened.
void CollectCardGroupWnd::init() {
    PlayMusic(CLICK_SOUND);
    maxGroupNum = model_->getCardGroupNum();
    topBar = card_ui::loadTopBar(*this, true);
    csb = card_ui::loadCentred(*this, kBody, 1);
    if (csb && global().uiManager) global().uiManager->createBgForCard(*csb, *this, kBackdrop, 1);
    panel = card_ui::control(csb, "Panel_CardList");
    card_ui::useCardFont(csb, "Text_coins");
    buildControls();
    drawSet();
    showArrows();
    addTouchEvent();
}

void CollectCardGroupWnd::buildControls() {
    using card_ui::control;
    using card_ui::onRelease;
    // The close button is hidden but still wired; its handler takes down the album along with this
    // page.
    auto close = control(topBar, "Button_close");
    card_ui::show(close, false);
    onRelease(close, [] {
        hideWnd(WND_NAME::CARDGROUP_WND);
        hideWnd(WND_NAME::CARD_WND);
    });
    onRelease(control(topBar, "Button_return"), [] {
        openWnd(WND_NAME::CARD_WND);
        hideWnd(WND_NAME::CARDGROUP_WND);
    });
    card_ui::wireAlbumMenu(topBar, help, WND_NAME::CARDGROUP_WND);
    onRelease(control(csb, "Button_ArrowL"), [this] { step(-1); });
    onRelease(control(csb, "Button_ArrowR"), [this] { step(+1); });
}

// Stops at the ends instead of wrapping round. With 12 open sets the last one is 1001 - 1 + 12 =
// 1012, so a step right from 1012 stays there and merely redraws. A direction of 0 counts as
// forward.
void CollectCardGroupWnd::step(int direction) {
    groupID = direction < 0 ? std::max(groupID - 1, kFirstSet) : std::min(groupID + 1, kFirstSet - 1 + maxGroupNum);
    drawSet();
    showArrows();
}

void CollectCardGroupWnd::showArrows() {
    // These are the limits step clamps to, so an arrow shows just while it can still change the
    // set. With a single open set both are hidden.
    card_ui::show(card_ui::control(csb, "Button_ArrowL"), groupID > kFirstSet);
    card_ui::show(card_ui::control(csb, "Button_ArrowR"), groupID < kFirstSet - 1 + maxGroupNum);
}

void CollectCardGroupWnd::drawSet() {
    const json* set = model_->getGroupInfoByGroupID(json(groupID));
    if (auto big = card_ui::control<engine::Sprite>(csb, "Sprite_bigWinIcon"); big && set)
        big->setSpriteFrame(json_table::textField(*set, "pic"));
    // Without a shop manager the award is shown at bet 1, which is the model's own amount.
    double bet = 1;
    if (global().shopMgr) bet = global().shopMgr->getBetByLevel();
    card_ui::setText(csb, "Text_coins", awardText(model_->getCardGroupAwardsByGroupID(json(groupID)), bet));

    // A set without rows becomes an empty list, and the last loop then hides all tiles built so
    // far.
    cards = model_->getCardGroupInfoByGroupID(json(groupID)).value_or(std::vector<json>{});
    // Exactly this set's cards: missing tiles are built, the ones past its count hidden.
    for (std::size_t k = 0; k < cards.size(); ++k)
        if (auto tile = tileAt(k)) {
            tile->setVisible(true);
            fillTile(*tile, cards[k]);
        }
    for (std::size_t k = cards.size(); k < tiles.size(); ++k) tiles[k]->setVisible(false);
}

// Returns tile k, building it if needed. A new tile goes to the end of tiles, so k has to be asked
// for in rising order from 0, as drawSet does. Null means there is no panel or no tile layout, and
// the caller skips that card.
engine::NodePtr CollectCardGroupWnd::tileAt(std::size_t k) {
    if (k < tiles.size()) return tiles[k];
    if (!panel) return nullptr;
    auto loaded = engine::ui::LayoutLoader::instance().load(kTile);
    if (!loaded) {
        engine::logError("cards: the card tile layout ui/Card/CardInfo.csb is missing; the set page shows no cards");
        return nullptr;
    }
    engine::NodePtr tile = loaded.root;
    tileSize_ = tile->getContentSize();
    // Both are counted from 1: k = 7 is the third tile of the second row.
    const std::size_t row = k / kColumns + 1, column = k % kColumns + 1;
    while (rows_.size() < row) {
        const float i = static_cast<float>(rows_.size() + 1);
        const float P = panel->getContentSize().height;
        auto rowNode = engine::Node::create<engine::Node>();
        rowNode->setContentSize({panel->getContentSize().width, tileSize_.height});
        // Rows hang from the panel's top edge. In a panel 1000 high with tiles of 300, the first
        // row sits at 700, the second at 1000 - 600 - 40 = 360 and the third at 60; the 40 is
        // taken off once, not once more per row.
        rowNode->setPosition(0, P - i * tileSize_.height - (rows_.empty() ? 0.0f : 40.0f));
        panel->addChild(rowNode);
        rows_.push_back(rowNode);
    }
    tile->setAnchorPoint({0, 0});
    tile->setScale(0.8f);
    // Columns are spaced by the unscaled tile width plus 40, so tiles 200 wide start at 40, 280,
    // 520 and so on, although they are drawn at 0.8 of that size.
    tile->setPosition(static_cast<float>(column - 1) * (tileSize_.width + 40) + 40, 50);
    rows_[row - 1]->addChild(tile);
    for (const char* target : {"Image_iconbg", "Image_IconUn"})
        if (auto widget = card_ui::control<engine::ui::Widget>(tile, target)) {
            widget->setSwallowTouches(false);
            // The listener belongs to a child of the tile, so it holds the tile weakly; a strong
            // pointer would keep the tile alive in a cycle. The card id is read from the tag at
            // the tap, so a reused tile opens the card it was last filled with.
            widget->addTouchEventListener(
                [weak = std::weak_ptr<engine::Node>(tile)](engine::ui::Widget&, engine::ui::TouchEventType type) {
                    auto t = weak.lock();
                    if (t && type == engine::ui::TouchEventType::Ended) openWnd(WND_NAME::CARDINFO_WND, {t->getTag()});
                });
        }
    tiles.push_back(tile);
    return tile;
}

void CollectCardGroupWnd::fillTile(engine::Node& tile, const json& card) const {
    using card_ui::control;
    using card_ui::show;
    engine::NodePtr root = tile.shared_from_this();
    auto stars = control(root, "Node_star");
    auto gray = control(root, "Node_gray");
    // Stars and the grey copy are added as new children, so those of the tile's previous card must
    // go first or they would pile up with each redraw.
    if (stars) stars->removeAllChildren();
    if (gray) gray->removeAllChildren();
    const int cardID = static_cast<int>(json_table::wholeField(card, "cardID"));
    tile.setTag(cardID);
    const int count = model_->getCardCount(json(cardID));
    const int quality = static_cast<int>(json_table::wholeField(card, "quality"));
    const std::string picture = json_table::textField(card, "pic_icon");
    const json* set = model_->getGroupInfoByGroupID(card.value("groupID", json()));
    const bool owned = count >= 1;
    auto frame = control(root, "Image_iconbg");
    auto unowned = control(root, "Image_IconUn");
    show(frame, owned);
    // Both pictures carry the tap listener from tileAt. Touch is enabled on the visible one alone,
    // so a tap has a single picture to land on.
    if (frame) frame->setTouchEnabled(owned);
    show(unowned, !owned);
    if (unowned) unowned->setTouchEnabled(!owned);
    show(control(root, "Image_new"), false);
    show(control(root, "Image_UngetK"), !owned);
    show(control(root, "Image_cardNameUABg"), !owned);
    if (owned) {
        card_ui::showFrame(control(root, "Image_Icon"), picture);
        if (auto icon = control(root, "Image_Icon")) icon->setScale(0.5f);
        card_ui::showFrame(control(root, "Image_quality"), set ? json_table::textField(*set, "card_bg") : "");
        card_ui::showFrame(control(root, "Image_cardNameBg"), set ? json_table::textField(*set, "card_icon") : "");
        show(control(root, "Image_add"), count > 1);
        show(control(root, "Text_add"), count > 1);
        // The badge counts the copies beyond the first, so 3 owned cards read "+2".
        card_ui::setText(root, "Text_add", "+" + std::to_string(count - 1));
    } else {
        for (const char* name : {"Image_Icon", "Image_quality", "Image_cardNameBg", "Image_add", "Text_add"})
            show(control(root, name), false);
        if (gray) {
            auto copy = engine::Sprite::createGrayscale(picture);
            copy->setAnchorPoint({0.5f, 0.5f});
            copy->setScale(0.7f);
            gray->addChild(copy);
        }
    }
    card_ui::setText(root, "Text_CarName", json_table::textField(card, "name"));
    if (stars)
        num_node_util::addStarToNode(quality, *stars,
                                     owned ? "cardTheCom_star_" + std::to_string(quality) : "cardTheCom_star_gray",
                                     0.8f);
}
