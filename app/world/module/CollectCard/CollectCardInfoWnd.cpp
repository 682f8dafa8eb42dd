/*
 * Shows one card large and lets the player page through its set. init finds the set and its number
 * of cards from the card it was opened with. From then on step and showArrows work by arithmetic
 * on CardCurIndex, since the ids of a set are taken to run without gaps from groupid * 100 + 1. A
 * step ends in showCard, which redraws what depends on the card, and closing goes through the
 * popup manager.
 */
#include "app/world/module/CollectCard/CollectCardInfoWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CollectCardData.h"
#include "app/world/module/CollectCard/card_ui.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"
#include "engine/core/director.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using nlohmann::json;

CollectCardInfoWnd::CollectCardInfoWnd(const CollectCardData& model, int cardID) : CarID(cardID), model_(&model) {}

// groupid and nMaxNum must be known before showArrows, which computes its limits from them, and
// csb must be loaded before any control is looked up.
void CollectCardInfoWnd::init() {
    PlayMusic(CLICK_SOUND);
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    bg_layer = engine::ColorLayer::create({0, 0, 0, kBackdropAlpha}, screen.width, screen.height);
    addChild(bg_layer, 0);
    if (const json* row = model_->getCardInfoByCardID(json(CarID)))
        groupid = static_cast<int>(json_table::wholeField(*row, "groupID"));
    // A set without a count gives 0, which puts the last id at groupid * 100, below the set's
    // first card, so the right arrow stays hidden.
    nMaxNum = model_->getOneCardGroupNum(json(groupid)).value_or(0);
    csb = card_ui::loadCentred(*this, kLayout, 1);
    CardCurIndex = CarID;
    for (const char* label : {"Text_name", "Text_ID"}) card_ui::useCardFont(csb, label);
    card_ui::show(card_ui::control(csb, "Button_Close"), false);
    card_ui::onRelease(card_ui::control(csb, "Button_LefeArrow"), [this] { step(-1); });
    card_ui::onRelease(card_ui::control(csb, "Button_rightArrow"), [this] { step(+1); });
    showArrows();
    showCard(CarID);
    card_ui::show(card_ui::control(csb, "Button_info"), false);
    card_ui::show(card_ui::control(csb, "Button_send"), false);
    addTouchEvent([this](const engine::Touch&) { onCloseWnd(); });
}

// Set 1003 with 12 cards spans 100301 to 100312. The left arrow is hidden at 100301 and the right
// one at 100312, the same ends at which step clamps.
void CollectCardInfoWnd::showArrows() {
    card_ui::show(card_ui::control(csb, "Button_LefeArrow"), CardCurIndex > groupid * 100 + 1);
    card_ui::show(card_ui::control(csb, "Button_rightArrow"), CardCurIndex < groupid * 100 + nMaxNum);
}

void CollectCardInfoWnd::step(int direction) {
    // showCard clears the stars too, but only after it has found the card's row; done here, the
    // old stars go even if the next id has none.
    if (auto stars = card_ui::control(csb, "Node_star")) stars->removeAllChildren();
    const int first = groupid * 100 + 1, last = groupid * 100 + nMaxNum;
    // At either end the index stays put and the same card is drawn again. A direction of 0 counts
    // as forward.
    CardCurIndex = direction < 0 ? std::max(CardCurIndex - 1, first) : std::min(CardCurIndex + 1, last);
    showCard(CardCurIndex);
    showArrows();
}

void CollectCardInfoWnd::showCard(int cardID) {
    using card_ui::control;
    using card_ui::show;
    const json* row = model_->getCardInfoByCardID(json(cardID));
    if (!row) return;
    const int count = model_->getCardCount(json(cardID));
    const int quality = static_cast<int>(json_table::wholeField(*row, "quality"));
    const std::string picture = json_table::textField(*row, "pic_icon");
    const json* set = model_->getGroupInfoByGroupID(row->value("groupID", json()));
    // The grey copy hangs beside the big picture, under a parent that is not emptied here, so it
    // has to be removed by hand. Otherwise a grey card would stay on top of the next one.
    if (sp) sp->removeFromParent();
    sp.reset();
    auto big = control(csb, "Image_bigIcon");
    auto stars = control(csb, "Node_star");
    if (stars) stars->removeAllChildren();
    const bool owned = count >= 1;
    show(control(csb, "Image_iconbg"), owned);
    show(control(csb, "Image_iconbgUN"), !owned);
    if (!owned) {
        for (const char* name : {"Image_bigIcon", "Image_quality", "Image_nameBgAct"}) show(control(csb, name), false);
        if (big && big->getParent()) {
            sp = engine::Sprite::createGrayscale(picture);
            // The grey copy takes over the position, scale and drawing order of the hidden big
            // picture, so owned and missing cards appear in the same place.
            sp->setPosition(big->getPosition());
            sp->setScale(big->getScaleX(), big->getScaleY());
            big->getParent()->addChild(sp, big->getLocalZOrder());
        }
    } else {
        show(big, true);
        // Frame and name plate are read from the set's row, not the card's, so the cards of a set
        // share them.
        card_ui::showFrame(control(csb, "Image_quality"), set ? json_table::textField(*set, "card_bg") : "");
        card_ui::showFrame(control(csb, "Image_nameBgAct"), set ? json_table::textField(*set, "card_icon") : "");
    }
    // Quality sets the stars for both states; only the frame differs. An owned card of quality 3
    // uses "cardTheCom_star_3", a missing one the grey star.
    if (stars)
        num_node_util::addStarToNode(quality, *stars,
                                     owned ? "cardTheCom_star_" + std::to_string(quality) : "cardTheCom_star_gray",
                                     1.5f);
    // The hidden info and send buttons' artwork follows the card's state.
    if (auto info = control<engine::ui::Button>(csb, "Button_info")) info->loadTextureNormal("cardTheCom_infobtn.png");
    card_ui::showFrame(control(csb, "Image_info"), owned ? "cardTheCom_infoBtnIcon.png" : "cardTheCom_howtobtn.png");
    card_ui::showFrame(control(csb, "Image_info_Copy"), owned ? "cardTheCom_info.png" : "cardTheCom_howto.png");
    if (auto send = control<engine::ui::Button>(csb, "Button_send")) send->loadTextureNormal("cardTheCom_infobtn.png");
    card_ui::showFrame(control(csb, "Image_infosend"), owned ? "cardTheCom_sendbtn.png" : "cardTheCom_askbtn.png");
    card_ui::showFrame(control(csb, "Image_sendicon"), owned ? "cardTheCom_send.png" : "cardTheCom_ask.png");
    show(control(csb, "Text_add"), count > 1);
    show(control(csb, "Image_sendAdd"), count > 1);
    card_ui::setText(csb, "Text_add", "+" + std::to_string(count));

    show(control(csb, "Node_iconText_howto"), false);
    show(control(csb, "TextField_iconText"), false);
    if (auto field = control<engine::ui::TextField>(csb, "TextField_iconText"))
        field->setString(json_table::textField(*row, "desc"));
    card_ui::showFrame(big, picture);
    // This comes after showFrame so that hiding has the last word; for a missing card the grey
    // copy stands in for the big picture.
    if (!owned) show(big, false);
    card_ui::setText(csb, "Text_name", json_table::textField(*row, "name"));
    card_ui::show(control(csb, "Text_ID"), true);
    card_ui::setText(csb, "Text_ID", CollectCardData::cardNumberText(cardID));
}

// The window is hidden by name through the popup manager rather than removing itself, so the close
// function registered there can release it.
void CollectCardInfoWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::CARDINFO_WND); });
}
