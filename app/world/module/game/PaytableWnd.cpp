/*
 * Builds the paytable popup once in init and afterwards only switches which page panel is visible.
 * init loads the layout, asks the lobby data for the open machine's payline count, draws the
 * payline diagrams into the rules page, fills the text slots and hooks up the buttons. Arrows and
 * swipe both end in onPaytableChanged, which keeps currentImg, the visible panel and the arrows in
 * step. The nodes looked up in init are kept for the later calls and may be null when the layout
 * lacks them, so the code tests them before use.
 */
#include "app/world/module/game/PaytableWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GamePopups.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

// Alpha of the black layer behind the window, on a scale of 0 to 255: about 80 percent opaque.
constexpr std::uint8_t kDim = 205;
constexpr engine::Color4B kWhite{255, 255, 255, 255};
constexpr engine::Color4B kPaleYellow{255, 240, 160, 255};
constexpr engine::Color4B kDarkBlue{16, 32, 96, 255};

// Ties one text to the layout node it hangs under; initText looks the node up by name and skips
// the entry when the layout has no such node.
struct Slot {
    const char* node;
    float size;
    const char* text;
};

// The rule texts, exactly as the players read them.
constexpr Slot kTexts[] = {
    {"Node_bonus_text", 40,
     "Three or more Bonus\nsymbols anywhere on\nthe reels activate the\nGame of Swimming for\nForaging！"},
    {"Node_scatter_text", 40, "At least 3 Scatter\nsymbols anywhere\non the reels activate\nfree spins."},
    {"Node_scatter_text2", 40, "5=20\n4=10\n3=5"},
    {"Node_scatter_text3", 40, "free spins\nfree spins\nfree spins"},
    {"Node_wild_text", 40, "Wild substitutes any\nother symbol except\nScatter and Bonus."},
    {"Node_wild_text2", 40, "5=10,000\n4=1,000\n3=100\n2=10"},
    {"Node_10", 42, "All symbols\npay left to\nright on active\npay-lines\nexcept the\nscatter and\nBonus symbols"},
    {"Node_content1", 44,
     "Swimming for Foraging:\nCatch the fish on the screen to win\nyour points, your picks will be\ndetermined by your "
     "choice before.\nWhen triggered by 4 or 5 Bonus\nsymbols，bonus wins are multiplied\nby ×3 or ×8，Best wishes！"},
    {"Node_content2", 44,
     "The bet and number of active\npaylines during free spins are\nthe same as in the spin that\ninitiates the free "
     "spins.\nMore free spins can be won\nduring free spins."},
    {"Node_rules", 44,
     "All symbols pay left to right\nwhen appearing on consecutive\nreels, on an active paylines,\nstarting with the "
     "leftmost reel.\n\nOnly the highest win is paid\non each payline.\n\nAll wins are multiplied by\nthe per-line bet."},
};

// Entry i - 1 belongs to the layout node "Node_i". initText counts from 1 to 9, so the list must
// keep nine entries in node order.
constexpr const char* kPays[] = {"1000\n250\n50\n5", "500\n200\n40\n4", "300\n150\n30\n3",
                                 "200\n100\n25",     "150\n75\n20",     "100\n50\n15",
                                 "80\n30\n10",       "60\n20\n5",       "50\n16\n4"};

// The anchor (0, 1) puts the label's top left corner on the slot node, so longer texts grow right
// and down from there and the layout alone decides where they start.
void addText(engine::Node& slot, const std::string& text, float size, engine::Color4B color) {
    auto label = engine::Label::createWithTTF(text, PaytableWnd::kFont, size, {}, engine::TextHAlignment::Left,
                                              engine::TextVAlignment::Top);
    label->setTextColor(color);
    label->enableOutline(kDarkBlue, 2);
    label->setAnchorPoint({0, 1});
    slot.addChild(label);
}

// Switches touch and look together, so an arrow that cannot turn the page also looks disabled. A
// null node or one that is not a widget is passed over.
void enableArrow(const engine::NodePtr& node, bool on) {
    if (auto w = std::dynamic_pointer_cast<engine::ui::Widget>(node)) {
        w->setTouchEnabled(on);
        w->setBright(on);
    }
}

}  // namespace

// The three special counts must be tested first: 9 would otherwise give 9 / 10 = 0 columns. A
// count of 20 gives 10 rows by 2 columns; zero or a negative count gives no column, and the
// drawing loop then does nothing.
PaytableWnd::Grid PaytableWnd::gridFor(int lines) {
    if (lines == 9) return {3, 3, "big"};
    if (lines == 40) return {8, 5, "middle"};
    if (lines == 100) return {10, 10, "small"};
    return {10, lines > 0 ? lines / 10 : 0, "small"};
}

void PaytableWnd::init() {
    BaseWnd::PlayMusic();
    bg_layer = engine::ColorLayer::create({0, 0, 0, kDim});
    bg_layer->setTouchBlocking(true);
    addChild(bg_layer, -1);
    BaseWnd::addTouchEvent();
    auto loaded = engine::ui::LayoutLoader::instance().load(kLayout);
    // Without a layout the dim layer stays up, csb stays null and panel stays empty; no button or
    // swipe is hooked up on this road.
    if (!loaded) {
        engine::logError(std::string("PaytableWnd: the layout ") + kLayout + " is missing; the window stays empty");
        return;
    }
    csb = loaded.root;
    // A page missing from the layout is stored as null rather than left out, so that panel[i] is
    // page i + 1 in the loops that show and hide pages.
    for (int i = 1; i <= kPages; ++i) panel.push_back(csb->findChildRecursive("Panel_scene" + std::to_string(i)));
    ScrollView_rules = csb->findChildRecursive("ScrollView_rules");
    if (auto bottom = csb->findChildRecursive("paytable_bottom")) {
        Button_left = bottom->findChildRecursive("Button_left");
        Button_right = bottom->findChildRecursive("Button_right");
        Button_back = bottom->findChildRecursive("Button_back");
        // The window opens on page 1, so this is the state showArrows would give for currentImg 1:
        // nothing to the left, more to the right.
        enableArrow(Button_left, false);
        enableArrow(Button_right, true);
    }
    if (auto bg = std::dynamic_pointer_cast<engine::ui::Widget>(csb->findChildRecursive("Panel_bg"))) {
        bg->setTouchEnabled(true);
        // The listener holds a handle beside the raw this; once the window is gone the lock fails
        // and the touch is dropped before this is used.
        engine::NodeHandle self = handle();
        bg->addTouchEventListener([self, this](engine::ui::Widget& w, engine::ui::TouchEventType type) {
            if (type != engine::ui::TouchEventType::Ended || !self.lock()) return;
            onSwipe(w.getTouchBeganPosition().x, w.getTouchEndPosition().x);
        });
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    addChild(csb, 0);  // over the colour layer

    // The cast gives null when no manager is set or it is of another type. The machine is then
    // none, the line count stays none too, and the window still opens with its texts.
    auto* mgr = dynamic_cast<GameManager*>(global().gameMgr.get());
    const std::optional<int> machine = mgr ? mgr->machineId() : std::nullopt;
    gameLine = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data",
        [&](UICenterManagerInterface& lobby) {
            return lobby.m_data() && machine ? lobby.m_data()->getGameLineByID(*machine) : std::nullopt;
        },
        std::optional<int>());
    if (gameLine)
        _initPayTableList(*gameLine);
    else
        engine::logWarning("PaytableWnd: the machine has no line count; the rules show no payline diagrams");
    initText();
    for (std::size_t i = 0; i < panel.size(); ++i)
        if (panel[i]) panel[i]->setVisible(i == 0);
    registEvent();
    currentImg = 1;
}

// Runs the callback when a touch ends on the button; the other touch phases are ignored. A null
// button is skipped, so registEvent can pass on whatever init found.
void PaytableWnd::addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(btn);
    if (!widget) return;
    engine::NodeHandle self = handle();
    widget->addTouchEventListener([self, callback = std::move(callback)](engine::ui::Widget&, engine::ui::TouchEventType t) {
        if (t != engine::ui::TouchEventType::Ended) return;
        // The lock is kept in a local for the whole call, because the back button's callback asks
        // for this very window to be hidden.
        auto keep = self.lock();
        if (keep) callback();
    });
}

void PaytableWnd::registEvent() {
    addBtnClickEvent(Button_left, [this] { onPaytableChanged(-1); });
    addBtnClickEvent(Button_right, [this] { onPaytableChanged(1); });
    addBtnClickEvent(Button_back, [this] { onCloseWnd(); });
}

// Compares only the horizontal start and end of the touch. From 500 to 380, moved is 120, which is
// over 100 and turns to the next page; from 380 to 500 it is -120 and turns back. Exactly 100
// either way does nothing, so a tap or a short drag leaves the page alone.
void PaytableWnd::onSwipe(float began, float ended) {
    beginPoint = began;
    endPoint = ended;
    const float moved = beginPoint - endPoint;
    if (moved > kSwipe)
        onPaytableChanged(1);
    else if (moved < -kSwipe)
        onPaytableChanged(-1);
}

void PaytableWnd::showArrows() {
    enableArrow(Button_left, currentImg != 1);
    enableArrow(Button_right, currentImg != kPages);
}

void PaytableWnd::onPaytableChanged(int delta) {
    const int target = currentImg + delta;
    // A swipe is not held back by the disabled arrows, so the range is checked here: on page 4 a
    // further +1 gives 5 and returns before anything changes.
    if (target < 1 || target > kPages) return;
    currentImg = target;
    for (std::size_t i = 0; i < panel.size(); ++i)
        if (panel[i]) panel[i]->setVisible(static_cast<int>(i) + 1 == target);
    showArrows();
}

void PaytableWnd::onCloseWnd() { game_popups::hideByName(WND_NAME::PAYTABLE_WND); }

// Adds one numbered diagram to a column and returns its size, by which the caller spaces the
// columns. When the diagram's layout cannot be loaded it hands back the size it was given, so the
// spacing of the earlier diagrams carries on.
engine::Size PaytableWnd::_initOnePic(int, int row, engine::Node& parent, engine::Size scrollviewSize,
                                      engine::Size imagSize, int number, const std::string& areal) {
    auto loaded = engine::ui::LayoutLoader::instance().load("ui/Game/game_paytable_" + areal + ".csb");
    if (!loaded) return imagSize;
    auto diagram = loaded.root;
    // Only the big diagrams have frames of their own: number 7 uses "paytable_line7_big.png" in
    // the big size and "paytable_line7.png" in the middle and small ones.
    const std::string frame = "paytable_line" + std::to_string(number) + (areal == "big" ? "_big" : "") + ".png";
    if (auto pic = std::dynamic_pointer_cast<engine::Sprite>(diagram->findChildRecursive("Sprite_pic")))
        pic->setSpriteFrame(frame);
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(diagram->findChildRecursive("Text_pic")))
        text->setString(std::to_string(number));
    const engine::Size size = diagram->getContentSize();
    diagram->setName("line_" + std::to_string(number));
    // Rows count down from the top of the view: with a view 600 high and diagrams 150 high, row 1
    // sits at 450 and row 2 at 300.
    diagram->setPosition(0, scrollviewSize.height - static_cast<float>(row) * size.height);
    parent.addChild(diagram);
    return size;
}

// Places the separator two of its own widths into its column. The caller leaves four widths before
// the next diagrams, so it stands in the middle of that gap; the returned size is what the gap is
// computed from.
engine::Size PaytableWnd::initOneThemeLine(const std::string& strImgPath, engine::Node& pParent, engine::Size) {
    auto line = engine::Sprite::createWithSpriteFrameName(strImgPath);
    const engine::Size size = line->getContentSize();
    line->setName("separator");
    line->setPosition(2 * size.width, size.height - 580);
    pParent.addChild(line);
    return size;
}

// Numbers run down each column before moving right: (c - 1) * rows + r, so with 8 rows column 2
// starts at diagram 9. pic carries the size of the last diagram; it is zero until column 1 is
// filled, so the column's position and the call to grow come after the inner loop.
void PaytableWnd::_initPayTableList(int line) {
    auto scroll = std::dynamic_pointer_cast<engine::ui::ScrollView>(ScrollView_rules);
    if (!scroll) return;
    const engine::Size view = scroll->getContentSize();
    scroll->setInnerContainerSize(view);
    const Grid grid = gridFor(line);
    engine::Size pic;
    auto grow = [&](int columns) {
        if (view.height < static_cast<float>(columns) * pic.height)
            scroll->setInnerContainerSize({static_cast<float>(columns) * pic.width + 50,
                                           static_cast<float>(columns) * pic.height});
    };
    // Eleven slots hold ten columns of diagrams and the separator in slot 6. Later slots are one
    // ahead of their column: slot 7 is column 6 and holds diagrams 51 to 60.
    if (line == 100) {
        engine::Size separator;
        for (int slot = 1; slot <= 11; ++slot) {
            auto column = engine::Node::create();
            column->setName("column_" + std::to_string(slot));
            if (slot == 6) {
                separator = initOneThemeLine("paytable_fline.png", *column, pic);
            } else {
                const int c = slot < 6 ? slot : slot - 1;
                for (int r = 1; r <= grid.rows; ++r)
                    pic = _initOnePic(c, r, *column, view, pic, (c - 1) * grid.rows + r, grid.size);
            }
            // Slots 1 to 6 stand one diagram width apart. Slot 7 starts at 5 diagram widths plus 4
            // separator widths, since the separator's slot takes up no diagram width.
            const float x = slot <= 6 ? static_cast<float>(slot - 1) * pic.width
                                      : static_cast<float>(slot - 2) * pic.width + 4 * separator.width;
            column->setPosition(x, 100);
            scroll->getInnerContainer().addChild(column);
            if (slot == 1) grow(10);
        }
        return;
    }
    for (int c = 1; c <= grid.columns; ++c) {
        auto column = engine::Node::create();
        column->setName("column_" + std::to_string(c));
        for (int r = 1; r <= grid.rows; ++r)
            pic = _initOnePic(c, r, *column, view, pic, (c - 1) * grid.rows + r, grid.size);
        column->setPosition(static_cast<float>(c - 1) * pic.width, 0);
        scroll->getInnerContainer().addChild(column);
        if (c == 1) grow(grid.columns);
    }
}

// Fills the rule texts in white and the nine pays in pale yellow. The guard on csb lets it be
// called when the layout never loaded.
void PaytableWnd::initText() {
    if (!csb) return;
    for (const Slot& slot : kTexts)
        if (auto node = csb->findChildRecursive(slot.node)) addText(*node, slot.text, slot.size, kWhite);
    for (int i = 1; i <= 9; ++i)
        if (auto node = csb->findChildRecursive("Node_" + std::to_string(i)))
            addText(*node, kPays[i - 1], 34.5f, kPaleYellow);
}
