/*
 * Builds the popup for the cards won in a spin and updates the owned list while doing so. init
 * notes each set's owned count, lets addCard show and record the cards one by one, then compares
 * the counts to find a completed set. That set's id is held in groupid until onCloseWnd hands it
 * to the window manager as the result. The order matters: counts first, cards next, comparison
 * last, and only then is the model let go.
 */
#include "app/world/module/CollectCard/CardWinWnd.h"

#include <cmath>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/wnd_define.h"
#include "app/scenes/SceneParams.h"
#include "app/utils/num_node_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/CollectCard/CollectCardData.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

using nlohmann::json;

// An empty frame name leaves the picture the layout came with, and a node that is missing or no
// image is passed over, so a changed layout costs a picture and not a crash.
void showFrame(const engine::NodePtr& node, const std::string& frame) {
    auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node);
    if (!image) return;
    image->setVisible(true);
    if (!frame.empty()) image->loadTexture(frame);
}

void hide(const engine::NodePtr& node) {
    if (node) node->setVisible(false);
}

}  // namespace

// Odd fans have a card in the middle, even ones a gap. For n = 3, t is 1 and x runs -350, 0, 350
// with turns of -10, 0, 10 degrees. For n = 4, t is 2 and x runs -525, -175, 175, 525 with turns
// of -15, -5, 5, 15.
CardWinWnd::FanPlace CardWinWnd::fanPlace(int i, int n) {
    const int t = n / 2;
    const float x = n % 2 == 1 ? 350.0f * static_cast<float>(i - t - 1) : 350.0f * (static_cast<float>(i - t) - 0.5f);
    return {x, x / 35.0f};
}

CardWinWnd::CardWinWnd(CollectCardData& model, std::vector<int> cardids)
    : model_(&model), cardids_(std::move(cardids)) {}

void CardWinWnd::init() {
    // The sprite sheets go in before the layouts and frames that are looked up by name.
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile(kSheet1);
    buildLayout(kLayout);
    Node_card = control("Node_card");
    if (auto box = std::dynamic_pointer_cast<engine::ui::CheckBox>(control("CheckBox_share")))
        box->setSelected(shareTicked());

    // sharemsg ends up empty when the lobby has no data or no record for this share id.
    callMgr(global().uicenterMgr, "uicenterMgr:addShareListener", [this](UICenterManagerInterface& lobby) {
        const ShareRecord* share = lobby.m_data() ? lobby.m_data()->getShareInfoById(kShareId) : nullptr;
        sharemsg = share ? share->desc : std::string();
        lobby.addShareListener(control("Panel_share"), control("Button_checkitout"), control("CheckBox_share"),
                               kShareId, sharemsg, [this] { eventCallback(); });
    });

    // The counts must be taken before addCard extends the owned list, or no set would show a rise.
    // A row without a groupID still gets an entry (0), which keeps GroupCardCounts in step with
    // the set rows.
    config = model_->m_configcardInfo();
    for (const json& row : model_->m_configGroupInfo())
        GroupCardCounts.push_back(model_->getGroupCardCount(row.value("groupID", json())));
    // A card id the card table lacks is left out: not shown, not added to the owned list.
    std::vector<int> known;
    // Filtering comes before placing, so the fan is spaced for the cards really shown and has no
    // gaps.
    for (int id : cardids_) {
        if (model_->getCardInfoByCardID(id))
            known.push_back(id);
        else
            engine::logWarning("cards: the won card " + std::to_string(id) + " is not in the card table; skipped");
    }
    for (std::size_t i = 0; i < known.size(); ++i) addCard(known[i], i + 1, known.size());
    groupid = completedSet();
    if (Node_card) fadeIn(*Node_card);
    model_ = nullptr;  // the popup may outlive the manager; it needs the model only while it is built
}

void CardWinWnd::addCard(int cardid, std::size_t place, std::size_t count) {
    const json* row = nullptr;
    // This comparison is strict: a cardID kept as text does not equal the int. The model's lookup
    // below compares as numbers and finds such a row; init has already checked that it exists.
    for (const json& r : config)
        if (r.value("cardID", json()) == json(cardid)) {
            row = &r;
            break;
        }
    if (!row) row = model_->getCardInfoByCardID(cardid);
    // Read before the card is recorded, since 0 here is what makes it new, both for the mark and
    // for the owned list.
    const int owned = model_->getCardCount(cardid);
    const int group = static_cast<int>(json_table::wholeField(*row, "groupID"));
    auto layout = engine::ui::LayoutLoader::instance().load(kCardLayout);
    // Only the picture depends on the layout; a card whose layout fails to load is still recorded
    // below.
    if (layout && Node_card) {
        engine::NodePtr card = layout.root;
        auto find = [&card](const char* name) { return card->findChildRecursive(name); };
        const json* set = model_->getGroupInfoByGroupID(json(group));
        showFrame(find("Image_Icon"), json_table::textField(*row, "pic_icon"));
        showFrame(find("Image_quality"), set ? json_table::textField(*set, "card_bg") : std::string());
        showFrame(find("Image_cardNameBg"), set ? json_table::textField(*set, "pic_icon") : std::string());
        for (const char* name : {"Image_IconUn", "Image_UngetK", "Image_cardNameUABg", "Image_askImage", "Text_ask"})
            hide(find(name));
        if (auto ask = std::dynamic_pointer_cast<engine::ui::Widget>(find("Image_askImage")))
            ask->setTouchEnabled(false);
        if (auto name = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_CarName")))
            name->setString(json_table::textField(*row, "name"));
        if (auto stars = find("Node_star")) {
            const int quality = static_cast<int>(json_table::wholeField(*row, "quality"));
            num_node_util::addStarToNode(quality, *stars, "cardTheCom_star_" + std::to_string(quality), 0.8f);
        }
        if (auto mark = find("Image_new")) mark->setVisible(owned == 0);
        const FanPlace at = fanPlace(static_cast<int>(place), static_cast<int>(count));
        card->setAnchorPoint({0.5f, 0.5f});
        card->setPosition(at.x, 0);
        card->setScale(0.8f);
        card->setRotation(at.rotation);
        Node_card->addChild(card);
        cards.push_back(card);
    }
    // A card already owned gets no second record and its count stays as it was, so a set's record
    // count rises only for new cards.
    if (owned == 0) {
        model_->ownedCards().push_back({cardid, 1, group});
        // So the next card of this spin sees this one: a card won twice is new once.
        model_->updateAllCardsInfo(model_->ownedCards());
    }
}

// A set counts as completed only if it grew in this spin and now equals its limit. With a limit of
// 9, going from 8 to 9 reports it, while a set already at 9 fails the first test. If two sets
// complete together, the one earlier in the table is reported.
std::optional<int> CardWinWnd::completedSet() const {
    const json& groups = model_->m_configGroupInfo();
    for (std::size_t i = 0; i < groups.size() && i < GroupCardCounts.size(); ++i) {
        const json id = groups[i].value("groupID", json());
        const int now = model_->getGroupCardCount(id);
        if (GroupCardCounts[i] < now && now == json_table::wholeField(groups[i], "limit") && id.is_number())
            return id.get<int>();
    }
    return std::nullopt;
}

void CardWinWnd::onCloseWnd() {
    if (closed) return;
    isActionFinished = false;
    // The hide may drop the last hold on this window (a tap's listener keeps none): nothing of it is
    // touched afterwards.
    const std::any set = groupid ? std::any(*groupid) : std::any();
    // The lambda refers to the local copy of the id, not to groupid, so the hide can use it even
    // once the window is gone. An empty value means no set was completed.
    callMgr(global().popwndMgr, "popwndMgr:hide",
            [&set](PopWindowManager& w) { w.hide(WND_NAME::CARDWIN_WND, {set}); });
}

// The scene change is requested first because onCloseWnd may destroy this window, so it has to be
// the last call.
void CardWinWnd::eventCallback() {
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::GAME_WND);
    params.enterCard = true;
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& scenes) { scenes.enterLoadingScene(params); });
    onCloseWnd();
}
