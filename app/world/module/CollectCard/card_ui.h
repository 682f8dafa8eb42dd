#pragma once
// What the album and the card windows over it share: the card top bar's placement, the help menu's
// two slides, and finding and filling their layouts' controls.
#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/utils/widget_util.h"
#include "engine/core/node.h"

class BaseWnd;

namespace card_ui {

// Card sheets the album loads; they stay cached for the set page and the card detail.
inline constexpr const char* kSheets[] = {
    "ui/csdResources/card/cardTheCom/cardTheCom.plist", "ui/csdResources/card/cardTheRule/cardTheRule.plist",
    "ui/csdResources/card/CardTheme/CardTheme.plist",   "ui/csdResources/card/CardTheme/CardTheme1.plist",
    "ui/csdResources/card/CardTheme/CardTheme2.plist",  "ui/csdResources/number/number.plist"};
inline constexpr const char* kTopBar = "ui/Card/CardBg.csb";
inline constexpr const char* kFont = "font/fzdh.ttf";
// The top bar's upper edge, as a share of the window height.
inline constexpr float kTopBarEdge = 0.93f;

using widget_util::control;
void show(const engine::NodePtr& node, bool visible);
void setText(const engine::NodePtr& root, std::string_view name, const std::string& text);
// Gives the layout's text control the card font; a missing one is skipped.
void useCardFont(const engine::NodePtr& root, std::string_view name);
// Shows an image control with the frame (an empty name keeps its picture); a missing one is skipped.
void showFrame(const engine::NodePtr& node, const std::string& frame);
using widget_util::onRelease;

// Opens or hides a window by name through the window manager.
void openWnd(std::string_view name, std::vector<std::any> args = {});
void hideWnd(std::string_view name);

// Loads the layout centred in the window at stacking order `z`; null, logged, when it is missing.
engine::NodePtr loadCentred(BaseWnd& wnd, const std::string& layout, int z);
// Loads the card top bar at x 0 with its top edge at 93% of the window height, stacking order 2,
// widened to the screen by alignCardUI when `align`; null, logged, when it is missing.
engine::NodePtr loadTopBar(BaseWnd& wnd, bool align);

// The help menu of the card top bar: the first panel `Image_help` and the second `Image_help1`, whose
// slides take 0.5 s per move and first stop a slide still running.
class HelpMenu {
public:
    static constexpr float kMoveSeconds = 0.5f;
    // Reads the panels' positions from the bar (a bar without them leaves the menu inert).
    void attach(const engine::NodePtr& bar);
    // Expand: down to posFi, the first panel hides, down to posSe.
    void moveDown();
    // Collapse: up to posFi, the first panel shows, back to posOr.
    void moveUp();

    engine::Vec2 posOr, posFi, posSe;
    engine::NodePtr first, second;

private:
    void slide(engine::Vec2 to, bool showFirst);
};

// The album's and the set page's help menu: the first panel's buttons show the coming-soon notice;
// the hidden second panel's open their help window and then hide `self`; the panel starts hidden.
void wireAlbumMenu(const engine::NodePtr& bar, HelpMenu& help, std::string_view self);

}  // namespace card_ui
