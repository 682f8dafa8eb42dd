/*
 * Shows the tournament lobby: a scrolling list of the races the player has entered, then the
 * others, with a countdown on the rows. raceLobbyReload decodes and sorts a list, and initList
 * turns it into rows and fills views_, whose entry i belongs to race i of info_. An updateFrame
 * call takes a second off the running races but redraws only rows near the visible part; the rest
 * are marked stale and catch up when the list scrolls near them. init has to measure rowHeight_
 * and size the list before the first reload, since the row positions depend on both.
 */
#include "app/world/module/tournament/RaceLobbyWnd.h"

#include <algorithm>
#include <functional>

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/utils/time_util.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/tournament/RaceData.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using race_ui::control;
using race_ui::Race;
using race_ui::show;

namespace {

constexpr const char* kMachineSheet = "ui/csdResources/game_theme/game_theme.plist";

engine::NodePtr slice(const char* frame, float width, float height) {
    auto bg = engine::NineSliceSprite::createWithSpriteFrameName(frame);
    if (!bg) return nullptr;
    bg->setAnchorPoint({0, 0});
    bg->setContentSize({width, height});
    return bg;
}

void setWidth(engine::Node& node, float width) { node.setContentSize({width, node.getContentSize().height}); }
void setWidth(const engine::NodePtr& node, float width) {
    if (node) setWidth(*node, width);
}

// Moves the arrow by `dx` over the slide time; when the move ends and `more` (which resizes the strip)
// says so, moves again.
void slide(std::weak_ptr<engine::Node> strip, std::weak_ptr<engine::Node> arrow, float dx,
           std::function<bool(engine::Node&)> more) {
    // The arrow's running action owns the callback below, so both nodes are held weakly: a strong
    // pointer would let the arrow keep itself alive. Once either node is gone a lock fails and the
    // chain of moves ends.
    auto button = arrow.lock();
    if (!button) return;
    button->runAction(engine::Sequence::create({engine::MoveBy::create(RaceLobbyWnd::kSlideSeconds, {dx, 0}),
                                                engine::CallFunc::create([strip, arrow, dx, more] {
                                                    auto panel = strip.lock();
                                                    if (panel && more(*panel)) slide(strip, arrow, dx, more);
                                                })}));
}

std::string clockFrame(const Race& race) {
    return "race_time_" + race_ui::table().getTimeLevel(race.id, race.time) + ".png";
}

}  // namespace

// Rank 0 marks a race the player has not entered, so ids 1, 2 and 4 land in the first section and
// 3 and 5 in the second.
nlohmann::json RaceLobbyWnd::sampleRaces() {
    return nlohmann::json::array({
        {{"id", 1}, {"rank", 2}, {"gold", "0x1000000000000005"}, {"time", 400}, {"count", 5}},
        {{"id", 2}, {"rank", 21}, {"gold", "0x1000000000000006"}, {"time", 300}, {"count", 50}},
        {{"id", 3}, {"rank", 0}, {"gold", "0x1000000000000007"}, {"time", 200}, {"count", 50}},
        {{"id", 4}, {"rank", 11}, {"gold", "0x1000000000000008"}, {"time", 100}, {"count", 50}},
        {{"id", 5}, {"rank", 0}, {"gold", "0x1000000000000009"}, {"time", 1300}, {"count", 50}},
    });
}

void RaceLobbyWnd::init() {
    BaseWnd::init();
    PlayMusic(std::string(COL_COINS_SOUND));
    race_ui::topBarTournament(true);
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(race_ui::kSheet);
    frames.addSpriteFramesWithFile(kMachineSheet);

    const engine::Size screen = engine::Director::instance().getVisibleSize();
    csb = race_ui::loadOnBackdrop(*this, kLayout, 255, {0.5f, 0.5f}, {screen.width / 2, screen.height / 2});
    // The item layout is loaded here only for its height, from which initList works out the inner
    // height and the y of each row.
    if (auto item = race_ui::loadLayout(kItemLayout)) rowHeight_ = item->getContentSize().height;

    list_ = control<engine::ui::ScrollView>(csb, "ScrollView_race");
    // Every row sits in a holder as large as what it draws, so the list skips the rows out of view.
    if (list_) list_->setCullingEnabled(true);
    if (list_)
        list_->addEventListener([this](engine::ui::ScrollView&, engine::ui::ScrollEventType type) {
            if (type == engine::ui::ScrollEventType::Scrolling) showRowsNearView();
        });
    panelTour_ = control(csb, "Panel_tour");
    panelHistory_ = control(csb, "Panel_history");
    pageInfo_ = control(csb, "PageView_info");
    tabs_[0] = control<engine::ui::Button>(csb, "Button_tournament");
    tabs_[1] = control<engine::ui::Button>(csb, "Button_history");
    tabs_[2] = control<engine::ui::Button>(csb, "Button_info");

    // The opening state: the tournament tab drawn selected, the race list over the tournament panel.
    if (tabs_[0]) tabs_[0]->setBright(false);
    if (tabs_[1]) tabs_[1]->setBright(true);
    if (tabs_[2]) tabs_[2]->setBright(true);
    show(pageInfo_, false);
    show(panelHistory_, false);
    show(list_, true);
    for (int tab = 0; tab < 3; ++tab) widget_util::onRelease(tabs_[tab], [this, tab] { selectTab(tab); });
    adaptePosition();
    addTouchEvent();
    raceLobbyReload(sampleRaces());
}

void RaceLobbyWnd::selectTab(int tab) {
    for (int i = 0; i < 3; ++i)
        if (tabs_[i]) tabs_[i]->setBright(i != tab);
    show(list_, false);
    show(panelTour_, tab == 0);
    show(panelHistory_, tab == 1);
    show(pageInfo_, tab == 2);
}

void RaceLobbyWnd::adaptePosition() {
    if (!csb) return;
    const float E = race_ui::extraHalfWidth();
    const float W = csb->getContentSize().width;
    const float screenWidth = engine::Director::instance().getVisibleSize().width;
    const float infoWidth = tabs_[2] ? tabs_[2]->getContentSize().width : 0;
    // Width left for two equal tabs beside the info tab, less two gaps of 15. With W = 960, E =
    // 100, a screen of 1160 and an info tab of 130, half is 500. If the first tab is anchored at
    // its left edge and the others at their right, they cover -100 to 400, 415 to 915 and 930 to
    // 1060.
    const float half = (screenWidth - infoWidth - 30) / 2;
    if (tabs_[2]) tabs_[2]->setPositionX(W + E);
    if (tabs_[1]) {
        tabs_[1]->setPositionX(W + E - infoWidth - 15);
        setWidth(tabs_[1], half);
    }
    if (tabs_[0]) {
        tabs_[0]->setPositionX(-E);
        setWidth(tabs_[0], half);
    }
    // The layout is centred, so x = -E is the screen's left edge; the list and the pages start
    // there and take the whole screen width.
    for (const auto& node : {engine::NodePtr(list_), pageInfo_, panelHistory_, panelTour_}) {
        if (!node) continue;
        node->setPositionX(-E);
        setWidth(node, screenWidth);
    }
    if (auto pic = control(csb, "Node_pic")) pic->setPositionX(2 * E);
    std::vector<std::string> wide = {"Panel_black1"};
    for (int i = 1; i <= 5; ++i) wide.push_back("Panel_b" + std::to_string(i));
    for (const auto& name : wide) {
        if (auto node = control(csb, name)) {
            node->setPositionX(0);
            setWidth(node, screenWidth);
        }
    }
}

void RaceLobbyWnd::raceLobbyReload(const nlohmann::json& list) {
    // The rows already shown stay, so passing an empty list cannot be used to clear the window.
    if (!list.is_array() || list.empty()) {
        engine::logInfo("tournament: an absent or empty race list changes nothing");
        return;
    }
    std::vector<Race> races = race_ui::readRaces(list);
    if (races.empty()) {
        engine::logWarning("tournament: the race list holds no readable race; nothing changes");
        return;
    }
    // Descending rank puts the races not entered (rank 0) behind the entered ones, and the stable
    // sort keeps equal ranks in the order received: 2, 21, 0, 11, 0 become 21, 11, 2, 0, 0.
    std::stable_sort(races.begin(), races.end(), [](const Race& a, const Race& b) { return a.rank > b.rank; });
    initList(std::move(races));
}

void RaceLobbyWnd::initList(std::vector<Race> races) {
    info_ = std::move(races);
    // Both describe the old rows and must be emptied first: emplace would keep the old holder of
    // an id that comes back, and views_ would no longer match info_ by index.
    rowByTag_.clear();
    views_.clear();
    if (!list_) return;
    list_->getInnerContainer().removeAllChildren();
    // These point into info_, so it must not grow or be reordered until both sections are built.
    std::vector<const Race*> entered, others;
    for (const Race& race : info_) (race.rank != 0 ? entered : others).push_back(&race);

    const float R = rowHeight_;
    const int groups = (entered.empty() ? 0 : 1) + (others.empty() ? 0 : 1);
    const engine::Size visible = list_->getContentSize();
    const float wanted = static_cast<float>(info_.size()) * R + static_cast<float>(groups) * kTitleHeight;
    // At least as high as the view, so that positions counted down from H put a short list at the
    // top.
    list_->setInnerContainerSize({visible.width, std::max(visible.height, wanted)});
    const float H = list_->getInnerContainerSize().height;
    const float E = race_ui::extraHalfWidth();
    const float screenWidth = engine::Director::instance().getVisibleSize().width;
    engine::Node& inner = list_->getInnerContainer();

    auto place = [&](const engine::NodePtr& node, float x, float y, int zOrder) {
        if (!node) return;
        node->setPosition(x, y);
        inner.addChild(node, zOrder);
    };
    race_ui::RowLayout rowLayout(kItemLayout);
    // Places a title and its rows downwards from `offset` below the top. Were H 600, R 100 and
    // kTitleHeight 40, three entered races would put the title at 560 and the rows at 460, 360 and
    // 260; the second section then has offset 340, its title at 220 and two rows at 120 and 20.
    auto section = [&](const std::vector<const Race*>& group, const char* title, float offset) {
        if (group.empty()) return;
        // Drawn above the holders, which can be taller than the R they are spaced by and so reach
        // under the title.
        place(initOneTitle(title), E, H - kTitleHeight - offset, 1);
        for (std::size_t k = 1; k <= group.size(); ++k) {
            // The holder spans what the row draws: its two slices reach both screen edges and stack
            // to the row's height. The row keeps its place, E right of the holder's left edge.
            auto container = engine::Node::create();
            container->setContentSize({screenWidth, std::max(R, kBodyHeight + kTitleStripHeight)});
            const int tag = static_cast<int>(group[k - 1]->id);
            container->setTag(tag);
            // Tags are int, so the id is narrowed here in the same way as rowOf narrows it for the
            // lookup.
            rowByTag_.emplace(tag, container);
            if (auto row = initOneItemInfo(*group[k - 1], rowLayout)) {
                row->setPositionX(E);
                container->addChild(row);
            }
            place(container, 0, H - kTitleHeight - static_cast<float>(k) * R - offset, 0);
        }
    };
    section(entered, "My Tournament:", 0);
    section(others, "Tournament:", entered.empty() ? 0 : kTitleHeight + static_cast<float>(entered.size()) * R);
    // Found once here, not by name at every tick.
    views_.reserve(info_.size());
    // Walks info_ and not the sections, because updateList and showTick use one index for both
    // vectors. The entries start as not stale, since the rows were just built with the current
    // time.
    for (const Race& race : info_) {
        auto container = rowOf(race.id);
        auto row = container ? container->getChildByTag(static_cast<int>(race.id)) : nullptr;
        views_.push_back({container,
                          control<engine::ui::Text>(row, "Text_time"),
                          control<engine::ui::ImageView>(row, "Image_time"),
                          {},
                          false});
    }
    list_->jumpToTop();
}

engine::NodePtr RaceLobbyWnd::initOneTitle(const std::string& text) {
    auto title = race_ui::loadLayout(kTitleLayout);
    if (!title) return nullptr;
    const float E = race_ui::extraHalfWidth();
    const float screenWidth = engine::Director::instance().getVisibleSize().width;
    if (auto bg = slice("race_title_bg.png", screenWidth, kTitleHeight)) {
        // initList puts the title E right of the list's left edge, so -E takes the background back
        // to that edge.
        bg->setPosition(-E, 0);
        title->addChild(bg, -1);
    }
    if (auto right = control(title, "Node_right")) right->setPositionX(E);
    race_ui::setText(control(title, "Node_left"), "Text_1", text);
    return title;
}

engine::NodePtr RaceLobbyWnd::initOneItemInfo(const Race& race, race_ui::RowLayout& layout) {
    // The closed strip shows the first machine and Text_num counts the others, so three machines
    // give "+2". The size is cast to int before the subtraction, because an unsigned 0 - 1 would
    // wrap to a huge number.
    const std::vector<int> machines = race_ui::table().getThemsById(race.id);
    const bool entered = race.rank != 0;
    // The texts are built with their strings: a text set after the build would be laid out twice.
    race_ui::RowLayout::Texts texts = {
        {"Text_bonus", string_util::i64ToStr(race.gold)},
        {"Text_time", time_util::getTimeString(race.time)},
        {"Text_num", "+" + std::to_string(static_cast<int>(machines.size()) - 1)},
    };
    if (entered) {
        texts.emplace_back("Text_rank", std::to_string(race.rank));
        texts.emplace_back("Text_total", std::to_string(race.count));
    } else {
        texts.emplace_back("Text_player", std::to_string(race.count));
    }
    auto row = layout.build(texts);
    if (!row) return nullptr;
    // The same tag as the holder's; initList uses it to find the row again inside the holder.
    row->setTag(static_cast<int>(race.id));
    const float E = race_ui::extraHalfWidth();
    const float screenWidth = engine::Director::instance().getVisibleSize().width;

    if (auto clock = control<engine::ui::ImageView>(row, "Image_time")) clock->loadTexture(clockFrame(race));
    show(control(row, "Text_player"), !entered);
    show(control(row, "Text_rank"), entered);
    // Both slices go in at z -1, behind the row's own controls, and their x of -E cancels the
    // row's offset in its holder.
    if (auto body = slice(entered ? "race_item_select_bg.png" : "race_item_right_bg.png", screenWidth, kBodyHeight)) {
        body->setPosition(-E, 0);
        row->addChild(body, -1);
    }
    if (auto strip = slice("race_item_title_bg.png", screenWidth, kTitleStripHeight)) {
        strip->setPosition(-E, kBodyHeight);
        row->addChild(strip, -1);
    }
    if (auto right = control(row, "Node_right")) right->setPositionX(E);

    auto left = control(row, "Node_left");
    auto panel = control(left, "Panel_1");
    if (panel) {
        // The strip and its icons let touches through, so that a drag starting on them can still
        // scroll the list.
        panel->setTouchEnabled(false);
        if (auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(panel)) widget->setSwallowTouches(false);
        for (std::size_t i = 0; i < machines.size(); ++i) {
            auto icon = engine::Node::create<engine::ui::Button>();
            // The picture follows the last two digits of the machine id, without padding: 1203
            // uses gameList_theme_3.png.
            const std::string frame = "gameList_theme_" + std::to_string(machines[i] % 100) + ".png";
            icon->loadTextureNormal(frame);
            icon->loadTexturePressed(frame);
            icon->setScale(0.32f);
            // Icons stand 200 apart, at x 50, 250, 450 and so on; only the first is visible until
            // the strip opens.
            icon->setPosition(static_cast<float>(i) * 200 + 50, 25);
            icon->setSwallowTouches(false);
            icon->setVisible(i == 0);
            icon->setTag(static_cast<int>(i) + 1);
            panel->addChild(icon);
        }
    }
    auto arrow = control<engine::ui::Button>(left, "Button_move");
    if (arrow) {
        // With fewer than two machines there is nothing to slide open.
        if (machines.size() < 2) {
            arrow->setVisible(false);
            show(control(arrow, "num_border"), false);
        } else {
            show(control(arrow, "arrow_left"), false);
            // The arrow is a descendant of the row, so a strong pointer in its handler would make
            // the row own itself and outlive the list.
            std::weak_ptr<engine::Node> weakRow = row;
            const int n = static_cast<int>(machines.size());
            widget_util::onRelease(arrow, [this, weakRow, n] {
                if (auto r = weakRow.lock()) moveButton(r, n);
            });
        }
    }
    return row;
}

void RaceLobbyWnd::moveButton(const engine::NodePtr& row, int machines) {
    auto left = control(row, "Node_left");
    auto panel = control(left, "Panel_1");
    auto arrow = control(left, "Button_move");
    if (!panel || !arrow) return;
    // In the middle of a slide the width differs from kStripWidth, so a second tap would be taken
    // for closing and work against the opening still under way.
    if (arrow->getNumberOfRunningActions() > 0) return;  // a slide is still running
    // Exactly kStripWidth means closed. The step is 20 × machines + 10, a whole number, so taking
    // off as many steps as were added brings back the width this comparison needs.
    const bool opening = panel->getContentSize().width == kStripWidth;
    show(control(arrow, "num_border"), !opening);
    show(control(arrow, "arrow_right"), !opening);
    show(control(arrow, "arrow_left"), opening);
    const float step = (static_cast<float>(machines) + 0.5f) * 20;
    if (opening) {
        for (const auto& icon : panel->getChildren()) icon->setVisible(true);
        const float widest = (static_cast<float>(machines) + 0.5f) * 200;
        // Runs after each arrow move. With three machines the step is 70 and `widest` 700; were
        // kStripWidth 100, nine moves would widen the strip to 730 and a tenth would end the
        // slide. Closing mirrors this: nine moves bring it back to 100 and the tenth hides the
        // icons, so the arrow also ends where it began.
        slide(panel, arrow, step, [step, widest](engine::Node& strip) {
            if (strip.getContentSize().width > widest) return false;
            setWidth(strip, strip.getContentSize().width + step);
            return true;
        });
        return;
    }
    slide(panel, arrow, -step, [step](engine::Node& strip) {
        if (strip.getContentSize().width > kStripWidth) {
            setWidth(strip, strip.getContentSize().width - step);
            return true;
        }
        const auto& icons = strip.getChildren();
        // Hidden only once the strip is closed, so the icons stay in view while it shrinks. Child
        // 0 is taken for the lead machine's icon, which makes the order of the children matter.
        for (std::size_t i = 0; i < icons.size(); ++i) icons[i]->setVisible(i == 0);
        return false;
    });
}

engine::NodePtr RaceLobbyWnd::rowOf(std::int64_t id) const {
    const auto it = rowByTag_.find(static_cast<int>(id));
    return it == rowByTag_.end() ? nullptr : it->second;
}

// The argument is ignored and a call counts as one second, so the caller has to keep that pace.
void RaceLobbyWnd::updateFrame(std::int64_t) {
    if (!info_.empty()) updateList();
}

void RaceLobbyWnd::updateList() {
    for (std::size_t i = 0; i < info_.size(); ++i) {
        Race& race = info_[i];
        // The colour therefore trails the text by one tick: with a duration of 100, the tick from
        // 30 to 29 still picks green and the next one yellow. A race at 0 stays at 0 and keeps its
        // row.
        std::string frame = clockFrame(race);  // the colour of the time left before this tick
        if (race.time > 0) --race.time;
        if (i >= views_.size() || !views_[i].container) continue;
        // Kept in the view because showTick may run much later, from a scroll; the text needs no
        // such copy, as it is made from info_ at that moment.
        views_[i].frame = std::move(frame);
        views_[i].stale = true;
        // Laying out a countdown is the tick's cost: rows nobody can see wait until they scroll near.
        if (nearView(*views_[i].container)) showTick(i);
    }
}

bool RaceLobbyWnd::nearView(const engine::Node& container) const {
    if (!list_) return false;
    // Scrolling moves the inner container to a negative y. With rows of 100, a view 600 high and
    // the container at -300, the view covers 300 to 900 and rows with y between 100 and 1000 count
    // as near, one row height to spare at either edge.
    const float bottom = -list_->getInnerContainerPosition().y;  // the inner y at the view's lower edge
    const float top = bottom + list_->getContentSize().height;
    const float y = container.getPositionY();
    return y + 2 * rowHeight_ > bottom && y < top + rowHeight_;
}

void RaceLobbyWnd::showTick(std::size_t i) {
    RowView& view = views_[i];
    view.stale = false;
    // Only what changed is set: a race at 0 or a clock keeping its colour costs no new text or frame.
    if (view.time) {
        const std::string text = time_util::getTimeString(info_[i].time);
        if (view.time->getString() != text) view.time->setString(text);
    }
    if (view.clock && view.clock->getTextureName() != view.frame) view.clock->loadTexture(view.frame);
}

void RaceLobbyWnd::showRowsNearView() {
    // `stale` is tested first because updateList sets it only on views that have a holder, which
    // makes the dereference after it valid.
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (views_[i].stale && nearView(*views_[i].container)) showTick(i);
}

void RaceLobbyWnd::onCloseWnd() {
    // A second close request would open the bottom window and hide this one again, so only the
    // first gets through.
    if (closing_) return;
    closing_ = true;
    race_ui::topBarTournament(false);
    callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) {
        w.open(WND_NAME::MAIN_BOTTOM_WND);
        w.hide(WND_NAME::RACELOBBYWND);
    });
}
