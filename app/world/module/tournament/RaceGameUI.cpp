/*
 * Draws a machine's race panel from the panel's own copy of the race record. init and updateInfo
 * fetch the record, initInfo chooses between the race and no-race parts and fills the texts and
 * the top three, and updateTimer takes one second off the copy and redraws only the countdown.
 * Both initInfo and updateTimer ask timeLeft whether a race is running. Without the layout csb
 * stays null, and filling, ticking and sliding return early.
 */
#include "app/world/module/tournament/RaceGameUI.h"

#include <string>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/utils/time_util.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/login/LoginData.h"
#include "app/world/module/tournament/RaceData.h"
#include "app/world/module/tournament/race_ui.h"
#include "engine/base/log.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

using race_ui::control;
using race_ui::show;

namespace {

// Returns a copy, so the countdown that updateTimer writes into the panel's record leaves the
// game's own data as it was.
std::optional<nlohmann::json> machineRecord(bool fromGameData) {
    if (!Global::hasCurrent()) return std::nullopt;
    auto game = std::dynamic_pointer_cast<GameManager>(global().gameMgr);
    if (!game) return std::nullopt;
    if (fromGameData) return game->m_data().tournamentinfo;
    return game->data ? game->data->tournamentinfo : std::nullopt;
}

// A string comes back without quotes and any other value as its JSON text, so a rank stored as 3
// or as "3" shows the same; a missing key gives an empty text.
std::string textOf(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void setFrame(const engine::NodePtr& node, const std::string& frame) {
    // The node may be an image widget or a plain sprite; a null node or one of another type fails
    // both casts and is skipped.
    if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node)) return image->loadTexture(frame);
    if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node)) sprite->setSpriteFrame(frame);
}

}  // namespace

RaceGameUI::RaceGameUI(float bottom, ViewShift viewShift) : bottom_(bottom), viewShift_(std::move(viewShift)) {}

void RaceGameUI::init() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(race_ui::kSheet);
    info_ = machineRecord(false);
    csb = race_ui::loadLayout(kLayout);
    if (!csb) return;
    addChild(csb);
    show(control(csb, "Node_right"), true);
    show(control(csb, "Node_process"), true);
    show(control(csb, "Node_left"), false);
    csb->setPosition(-csb->getContentSize().width, bottom_ - 3);
    // The full size is measured once from Image_all_bar, because showTime keeps resizing
    // Image_time_bar, whose own size then no longer tells the full length.
    if (auto bar = control(csb, "Image_all_bar")) fullBar_ = bar->getContentSize();
    widget_util::onRelease(control(csb, "Button_hide"), [this] { onHide(); });
    // The height travels as a double inside std::any, so the receiver has to cast it back to
    // exactly double; a cast to float would fail.
    widget_util::onRelease(control(csb, "Button_more"), [this] {
        callMgr(global().popwndMgr, "popwndMgr:open",
                [this](PopWindowManager& w) { w.open(WND_NAME::RACEMOREWND, {std::any(static_cast<double>(bottom_))}); });
    });
    widget_util::onRelease(control(csb, "Button_history"), [] {});
    initInfo();
}

std::optional<std::int64_t> RaceGameUI::timeLeft() const {
    if (!info_ || !info_->is_object()) return std::nullopt;
    const auto it = info_->find("time");
    if (it == info_->end() || !it->is_number()) return std::nullopt;
    // A fractional time is cut towards zero, so 0.5 s left counts as 0 and no race shows.
    return it->is_number_integer() ? it->get<std::int64_t>() : static_cast<std::int64_t>(it->get<double>());
}

void RaceGameUI::showRace(bool race) {
    show(control(csb, "Node_player"), race);
    show(control(csb, "Node_no"), !race);
}

void RaceGameUI::showTime(std::int64_t left) {
    const std::int64_t id = info_->value("id", std::int64_t{0});
    const RaceData& table = race_ui::table();
    const std::string level = table.getTimeLevel(id, left);
    race_ui::setText(csb, "Text_time", time_util::getTimeString(left));
    setFrame(control(csb, "Image_time"), "race_list_time_" + level + ".png");
    auto bar = control(csb, "Image_time_bar");
    setFrame(bar, "race_list_" + level + ".png");
    // The bar shrinks in height only: with a duration of 1000, 250 s left and a full height of 80
    // it becomes 20 high.
    if (bar) bar->setContentSize({fullBar_.width, static_cast<float>(table.getBarSize(id, left, fullBar_.height))});
}

void RaceGameUI::initInfo() {
    if (!csb) return;
    const std::optional<std::int64_t> left = timeLeft();
    if (!left || *left <= 0) {
        if (info_ && !left) engine::logWarning("tournament: the race record has no numeric time; no race shows");
        showRace(false);
        return;
    }
    showRace(true);
    race_ui::setText(csb, "Text_players", textOf(*info_, "count"));
    const auto gold = info_->find("gold");
    race_ui::setText(csb, "Text_prize_pool",
                     string_util::int64ForShort(gold != info_->end() && gold->is_string() ? gold->get<std::string>() : ""));
    showTime(*left);
    const nlohmann::json ranks = info_->value("ranks", nlohmann::json::array());
    if (ranks.is_array()) {
        for (const auto& entry : ranks) {
            if (!entry.is_object() || entry.value("userid", nlohmann::json()) != global().role.id) continue;
            setFrame(control(csb, "Sprite_user_bar"), LoginData::initUserImg(textOf(entry, "name")));
            race_ui::setText(csb, "Text_rank_bar", textOf(entry, "rank"));
            break;
        }
    }
    initPlayerList(ranks);
}

// Rebuilds three rows from nothing, taking entries by their position in `ranks` and not by their
// rank field. A position without an entry keeps its bare row, with the border hidden.
void RaceGameUI::initPlayerList(const nlohmann::json& ranks) {
    auto list = control<engine::ui::ScrollView>(csb, "ScrollView_player");
    if (!list) return;
    list->getInnerContainer().removeAllChildren();
    const bool fewPlayers = info_ && info_->value("count", std::int64_t{0}) <= 3;
    const float height = list->getContentSize().height;
    for (int i = 1; i <= 3; ++i) {
        auto row = race_ui::loadLayout(kItemLayout);
        if (!row) return;
        row->setTag(i);
        // y runs upwards, so the rows hang from the top: in a list 300 high with rows of 100 they
        // sit at 200, 100 and 0.
        row->setPosition(0, height - static_cast<float>(i) * row->getContentSize().height);
        list->getInnerContainer().addChild(row);
        const bool has = ranks.is_array() && ranks.size() >= static_cast<std::size_t>(i) && ranks[i - 1].is_object();
        if (!has) {
            show(control(row, "race_rank_border"), false);
            continue;
        }
        const nlohmann::json& entry = ranks[i - 1];
        if (fewPlayers) show(control(row, "race_rank_border"), true);
        const bool own = entry.value("userid", nlohmann::json()) == global().role.id;
        setFrame(control(row, "Image_bg"), own ? "race_list_select_bg.png" : "race_list_bg.png");
        if (entry.contains("rank")) race_ui::setText(row, "Text_rank", textOf(entry, "rank"));
        if (entry.contains("score")) race_ui::setText(row, "Text_pts", "PTS:  " + textOf(entry, "score"));
        const std::string img = textOf(entry, "img");
        if (entry.contains("img") || entry.contains("name"))
            setFrame(control(row, "Sprite_user"), img.empty() ? LoginData::initUserImg(textOf(entry, "name")) : img);
    }
}

void RaceGameUI::updateTimer() {
    if (!csb) return;
    const std::optional<std::int64_t> left = timeLeft();
    // A tick that starts at 1 still draws the race part with 0 left; the next one finds 0 here and
    // switches to the no-race part.
    if (!left || *left <= 0) return showRace(false);
    (*info_)["time"] = *left - 1;
    showTime(*left - 1);
}

void RaceGameUI::updateInfo() {
    info_ = machineRecord(true);
    initInfo();
}

void RaceGameUI::onHide() {
    if (!csb) return;
    const float width = csb->getContentSize().width;
    slidIn_ = !slidIn_;
    show(control(csb, "Node_right"), !slidIn_);
    show(control(csb, "Node_left"), slidIn_);
    show(control(csb, "Node_process"), !slidIn_);
    // For a panel 400 wide, sliding in moves x from -400 to 0 and shifts the machine's view by
    // 200; sliding out sets the shift back to 0.
    csb->setPosition(slidIn_ ? 0 : -width, bottom_ - 1);
    if (viewShift_) viewShift_(slidIn_ ? width / 2 : 0);
}
