#pragma once
// Which scene is current and which of its layers carries a tag, for everyone who puts something on
// screen (Global::uiManager); besides that, the fitting of layouts to screens wider than 4:3, the album
// backdrop and a number drawn in digit sprites for the album.
//
// Screen measures: the frame aspect ratio r is the device screen's width over its height in pixels.
// The design height of 1536 fills the screen, so the screen width is 1536 × r design units.
#include <memory>
#include <string>

#include "app/world/base/BaseManager.h"
#include "engine/core/scene.h"

class UIManager : public BaseManager {
public:
    static constexpr const char* kNoSceneLog = "当前没有场景-----";
    static constexpr const char* kNoLayoutLog = "csbView  is nil";

    // The current scene of the scene manager; none (logged) before the first scene. Needs no instance.
    static std::shared_ptr<engine::Scene> getCurScene();
    // The current scene's layer with that tag; none when the scene lacks it (not logged) or when there
    // is no scene (logged).
    static engine::NodePtr getCurSceneLayer(int tag);

    // Widens the top bar: its left group moves left and its right group right, by steps of the ratio.
    void alignTopUI(engine::Node* csbView) const;
    // Lays out a lobby content row for the screen width.
    void alignGameHallContentUI(engine::Node* csbView) const;
    // Fits the album's top row to the screen width.
    void alignCardUI(engine::Node* csbView) const;
    // Widens the machine's bottom bar.
    void alignGameWndBottomUI(engine::Node* csbView) const;

    // Scatters one to eight decorations over the album's right page.
    void createBgElementForCard(engine::Size winSize, engine::Node& spriteMask, int type) const;
    // Builds the album backdrop into `parent` (the album window) from its layout `csbView`, and gives
    // the layout's "Node_bg" that holds it, which the window keeps (none, logged, when it is missing).
    engine::NodePtr createBgForCard(engine::Node& csbView, engine::Node& parent, const std::string& homebg,
                                    int type) const;
    // Draws a whole number in the album's digit sprites, ending at (x, y) from the page's left edge.
    void showNum(double num, engine::Node& parent, float x, float y, float nscale) const;

    // ---- the fitting steps ----
    static float frameAspectRatio();
    static float screenWidth();
    // The distance between positions of the top bar's groups at a ratio; 0 when nothing moves.
    static float topBarStep(float ratio);
    // How far the machine's bottom bar moves out at a ratio; 0 when nothing moves.
    static float gameBottomStep(float ratio);
};
