/*
 * Builds a lobby popup that shows the player's status points, the way to the next tier, and a
 * scrolling table of what the tiers give. Lobby data supplies the tiers, a JSON table supplies the
 * explanations, and the player's own tier and points come from the global role. The layout must be
 * built before anything is filled, because the controls are looked up by name in it. After that,
 * taps switch between the main and benefits views, open hints or close the window, while scrolling
 * moves the page dots.
 */
#include "app/world/module/main_ui/RewardsWnd.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/wnd_define.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

constexpr const char* kSheet = "ui/csdResources/common/common.plist";

// Falls back to nullptr, so callers check the result before reading tiers from it.
const MainUIData* lobbyData() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_data",
        [](UICenterManagerInterface& m) -> const MainUIData* { return m.m_data(); }, nullptr);
}

void setText(const engine::NodePtr& node, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<engine::ui::Text>(node)) label->setString(text);
}

// An empty frame name leaves the layout's own picture in place. The two node types take a new
// picture through different calls, hence the casts; a node of another type is left alone.
void setFrame(const engine::NodePtr& node, const std::string& frame) {
    if (!node || frame.empty()) return;
    if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node))
        image->loadTexture(frame);
    else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node))
        sprite->setSpriteFrame(frame);
}

// A node name ending in a number ("page_2").
std::string numbered(std::string name, int n) {
    name += std::to_string(n);
    return name;
}

// Accepts a null node, so callers can pass a lookup result straight in without checking it.
void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

}  // namespace

// ---- the rules ----

RewardsWnd::Progress RewardsWnd::progressOf(long long points, std::optional<long long> nextExp, float frameWidth) {
    Progress p;
    // A threshold of 0 or less (a broken table) would divide by nothing: the bar shows full.
    if (nextExp && *nextExp > 0) p.fraction = static_cast<double>(points) / static_cast<double>(*nextExp);
    // A product at or below kMinFill is raised to it, so the bar keeps a visible stub at zero
    // points. Above that, the inset is taken off the frame width before scaling.
    p.fillWidth =
        frameWidth * p.fraction <= kMinFill ? kMinFill : static_cast<float>((frameWidth - kFillInset) * p.fraction);
    // Rounded down, so 1999 of 2000 points reads 99% and not 100% before the threshold is reached.
    p.percent = std::to_string(static_cast<long long>(std::floor(p.fraction * 100))) + "%";
    return p;
}

// Puts each word on its own line by turning spaces into line breaks; "Gold Club" takes two lines.
std::string RewardsWnd::wordPerLine(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == ' ') c = '\n';
    return out;
}

// Writes the shortest text that reads back as the same number: 1.5 gives "1.5" and 2.0 gives "2",
// where std::to_string would add six decimals. 32 bytes hold any double in this form.
std::string RewardsWnd::shortNumber(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The inner container's x falls as later pages come into view, so the lowest threshold is tested
// first. Exactly kThirdPageX is already page 3, while exactly kSecondPageX is still page 1.
int RewardsWnd::pageAt(float innerX) {
    if (innerX <= kThirdPageX) return 3;
    if (innerX < kSecondPageX) return 2;
    return 1;
}

// ---- opening ----

RewardsWnd::RewardsWnd() : LobbyPopup(WND_NAME::REWARDS_WND) {}

void RewardsWnd::init() {
    PlayMusic();
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet);
    const bool built = buildPopup(kLayout);
    if (!built) {
        // Without a layout there is nothing to fill, but the touch handler is still installed
        // because it leads to onCloseWnd.
        addTouchEvent();
        return;
    }
    show(control("Text_process_total"), false);
    show(control("Node_benefits"), false);
    show(control("Node_hint"), false);
    if (auto gray = control("Panel_gray"); gray && gray->getParent()) {
        // Covers the whole screen, wherever its holder sits.
        const engine::Size screen = engine::Director::instance().getVisibleSize();
        gray->setAnchorPoint({0, 0});
        gray->setContentSize(screen);
        gray->setPosition(gray->getParent()->convertToNodeSpace({0, 0}));
    }
    // Measured once here and kept for the outside-tap test in addTouchEvent; moving the image
    // later would need a new measurement.
    if (auto bg = control("Image_1")) bgRect = tapRect(*bg);

    // Must be set before _initFormList, which sizes the view and adds the tier columns to it.
    scroll = std::dynamic_pointer_cast<engine::ui::ScrollView>(control("ScrollView_benefits"));
    initVipInfo();
    addTouchEvent();
    registEvent();
    _initFormList();

    if (scroll) {
        scroll->setSwallowTouches(false);  // the window's own listener sees the touch too
        // The listener holds a handle and locks it on each event, so it does nothing once the
        // window is gone.
        engine::NodeHandle self = handle();
        scroll->addEventListener([self](engine::ui::ScrollView& view, engine::ui::ScrollEventType) {
            if (auto wnd = std::static_pointer_cast<RewardsWnd>(self.lock()))
                wnd->setPageDots(view.getInnerContainerPosition().x);
        });
        // Sets the dots for the starting position, before any scroll event has arrived.
        setPageDots(scroll->getInnerContainerPosition().x);
    }
}

void RewardsWnd::initVipInfo() {
    const MainUIData* data = lobbyData();
    if (!data) return;
    const long long points = global().role.vipexp;
    setFrame(control("Sprite_status"), data->getCurRewardsPic());
    setText(control("Text_points"), std::to_string(points));
    setText(control("Text_status"), wordPerLine(data->getCurRewardsName()));

    const std::optional<std::string> next = data->getNextRewardsName();
    // Stays empty when there is no next tier; progressOf then leaves the fraction at its default.
    std::optional<long long> nextExp;
    show(control("Node_next"), next.has_value());
    if (next) {
        nextExp = data->getVipNextExp();
        if (*nextExp <= 0)
            engine::logWarning(
                "RewardsWnd: the next tier's threshold in data/game_vip.json is 0 or less; the bar shows full");
        setText(control("Text_status_next"), wordPerLine(*next));
        setText(control("Text_points_hint"), "STATUS POINTS TO " + *next + ":");
        // Points still missing: with 300 points and a threshold of 1000 this shows 700.
        setText(control("Text_points_next"), std::to_string(*nextExp - points));
    }

    auto border = control("Image_process_border");
    auto fill = control("Image_process");
    const float frameWidth = border ? border->getContentSize().width : 0;
    const Progress progress = progressOf(points, nextExp, frameWidth);
    if (fill) fill->setContentSize({progress.fillWidth, fill->getContentSize().height});
    if (auto percent = control("Text_percent")) {
        // The text goes in before the position is worked out, since the label's width depends on
        // it. The label sits left of the fill's end by its own width plus up to 100 units at a
        // full bar: fill 300, fraction 0.5 and label width 40 give x = 300 - 50 - 40 = 210.
        setText(percent, progress.percent);
        percent->setPositionX(progress.fillWidth - static_cast<float>(100 * progress.fraction) -
                              percent->getContentSize().width);
    }
}

// The callback parameter is ignored; the window installs its own handler. A touch first hides the
// explanation bubble, then closes the window if it lies outside bgRect.
void RewardsWnd::addTouchEvent(TouchEndCallback) {
    engine::NodeHandle self = handle();
    BaseWnd::addTouchEvent([self](const engine::Touch& touch) {
        auto wnd = std::static_pointer_cast<RewardsWnd>(self.lock());
        if (!wnd) return;
        show(wnd->control("Node_desc"), false);
        if (!wnd->bgRect.containsPoint(touch.getLocation())) wnd->onCloseWnd();
    });
}

void RewardsWnd::registEvent() {
    if (auto image = control("Image_btn")) image->setTouchEnabled(true);
    onRelease("Image_btn", [this] { showBenefits(true); });
    onRelease(
        "Panel_back", [this] { showBenefits(false); }, false);
    onRelease("Button_quest", [this] { show(control("Node_hint"), true); });
    onRelease(
        "Panel_gray", [this] { show(control("Node_hint"), false); }, false);
}

// Shows one of the two views and hides the other; init hides Node_benefits, so the popup opens on
// the main view.
void RewardsWnd::showBenefits(bool benefits) {
    show(control("Node_main"), !benefits);
    show(control("Node_benefits"), benefits);
}

void RewardsWnd::setPageDots(float innerX) {
    const int lit = pageAt(innerX);
    for (int page = 1; page <= 3; ++page) setFrame(control(numbered("page_", page)), page == lit ? kDotOn : kDotOff);
}

// ---- the benefits table ----

void RewardsWnd::_initFormList() {
    const MainUIData* data = lobbyData();
    const nlohmann::json table = json_table::read(kDescTable, json_table::Shape::Array);
    // Sized in full before reading, so showDesc can index any benefit row even when the table is
    // short or malformed.
    descs.assign(kBenefitRows, std::string());
    for (int i = 0; i < kBenefitRows; ++i) {
        const nlohmann::json* row = i < static_cast<int>(table.size()) && table[static_cast<std::size_t>(i)].is_object()
                                        ? &table[static_cast<std::size_t>(i)]
                                        : nullptr;
        // The default iterator only fills the null case; the test below checks row first and so
        // never compares it.
        auto desc = row ? row->find("desc") : nlohmann::json::const_iterator();
        if (row && desc != row->end() && desc->is_string())
            descs[static_cast<std::size_t>(i)] = desc->get<std::string>();
        else
            engine::logWarning(numbered("RewardsWnd: data/rewards_desc.json has no desc text for benefit row ", i + 1) +
                               "; its bubble stays empty");
    }

    // Resets the scroll range to the visible size. It has to come before the columns are added,
    // because the first one may widen it.
    if (scroll) scroll->setInnerContainerSize(scroll->getContentSize());
    // Runs before the data check, so the row titles and their hint buttons appear even when no
    // tier data is available.
    initFormTitle();
    if (!data || !scroll) return;
    const auto& rows = data->getRewardsData();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        initOneFormInfo(static_cast<int>(i) + 1, rows[i]);
    }
}

void RewardsWnd::initFormTitle() {
    auto holder = control("Node_title");
    auto loaded = engine::ui::LayoutLoader::instance().load(kTitleLayout);
    if (!holder || !loaded) {
        engine::logWarning("RewardsWnd: no title column (its layout or Node_title is missing)");
        return;
    }
    title = loaded.root;
    title->setAnchorPoint({0, 0});
    title->setPosition(0, -title->getContentSize().height);  // hangs from the holder's top
    holder->addChild(title);
    show(title->findChildRecursive("Node_desc"), false);
    for (int row = 1; row <= kBenefitRows; ++row)
        onRelease(title->findChildRecursive(numbered("Button_quest_", row)), [this, row] { showDesc(row); });
}

// Takes a row counted from 1, up to kBenefitRows, and reads descs[row - 1]. One bubble serves the
// whole column, so opening another row moves it and replaces its text.
void RewardsWnd::showDesc(int row) {
    if (!title) return;
    auto bubble = title->findChildRecursive("Node_desc");
    auto button = title->findChildRecursive(numbered("Button_quest_", row));
    if (!bubble || !button) return;
    bubble->setPosition(button->getPosition());
    setText(bubble->findChildRecursive("Text_desc"), descs[static_cast<std::size_t>(row - 1)]);
    bubble->setVisible(true);
}

// Adds one tier's column to the scroll view. Tiers count from 1, and the caller has already
// checked that scroll exists.
void RewardsWnd::initOneFormInfo(int tier, const RewardsRecord& row) {
    auto loaded = engine::ui::LayoutLoader::instance().load(kColumnLayout);
    if (!loaded) {
        engine::logWarning("RewardsWnd: the tier column layout is missing");
        return;
    }
    engine::NodePtr column = loaded.root;
    auto at = [&](const char* name) { return column->findChildRecursive(name); };
    setFrame(at("Sprite_lv"), row.pic);
    setText(at("Text_lv"), wordPerLine(row.name));
    setText(at("Text_number_1"), "+" + shortNumber(row.extra_loginbonus) + "%");
    setText(at("Text_number_2"), "x" + shortNumber(row.bet_slotbonus));
    setText(at("Text_number_3"), "x" + shortNumber(row.bet_storecoins));
    setText(at("Text_number_4"), "x" + shortNumber(row.bet_freecoin));
    // The player's tier number is on the same count from 1, so the matching column gets the
    // highlight nodes.
    const bool mine = tier == global().role.vip;
    show(at("Node_green"), mine);
    show(at("Node_bg"), mine);

    const engine::Size size = column->getContentSize();
    const engine::Size viewSize = scroll->getContentSize();
    column->setAnchorPoint({0, 0});
    // Columns stand side by side and align with the view's top: tier 3 at width 200 starts at x =
    // 400, and a 460-high column in a 500-high view gets y = 40.
    column->setPosition(static_cast<float>(tier - 1) * size.width, viewSize.height - size.height);
    column->setTag(tier);
    scroll->getInnerContainer().addChild(column);

    const std::size_t count = lobbyData() ? lobbyData()->getRewardsData().size() : 0;
    const float full = static_cast<float>(count) * size.width;
    // Done once, on the first column, since the tier count is known and the columns share one
    // layout: 7 tiers of 200 give 1400. If they fit in the view, the range set in _initFormList
    // stays.
    if (tier == 1 && viewSize.width < full)
        scroll->setInnerContainerSize({full, scroll->getInnerContainerSize().height});
}
