#pragma once
// Builds a node holding a sprite that plays a frame animation from a sprite sheet. The loading window
// uses it for its three animations.
#include <functional>
#include <string>

#include "engine/core/node.h"

namespace engine {
class Sprite;
}

struct AnimateParams {
    std::string picType;  // frame-name prefix: frame i is picType + i + ".png"
    std::string pic;      // the sheet's texture; with `plist` the sheet is loaded first
    std::string plist;
    std::function<void()> fun;  // kept for finishCB
    int type = 0;               // one of animate's types
    bool loop = false;          // endless, else once
    float TimeAl = 0;           // seconds per frame, types 1 to 3
    std::string aniName;        // the name in the animation cache (type 0)
    int len = 0;                // frame count (type 0)
};

class animate {
public:
    static constexpr int animateType_display = 0;      // a named, cached animation of `len` frames
    static constexpr int animateType_framSprites = 1;  // twelve frames at `TimeAl`, not cached
    static constexpr int animateType_batch = 2;        // the same, the sprite inside its own node
    static constexpr int animateType_CCS = 3;          // the same on a sprite that is not added
    static constexpr int kUncachedFrames = 12;
    // One pass of a named animation lasts half a second, whatever its frame count.
    static constexpr float kPassSeconds = 0.5f;
    static constexpr float kFinishDelay = 0.6f;

    // A new node holding the animated sprite; keeps the parameters.
    engine::NodePtr create(const AnimateParams& params);
    // Type 0: plays the animation cached under `aniName`, building and caching it first when needed.
    void newAniDisplay(const AnimateParams& params, engine::Sprite& sprite);
    // Calls the kept function 0.6 s later.
    void finishCB();
    void onChangedcallback(std::function<void()> callback) { callFun = std::move(callback); }

    // ---- the last build's parameters ----
    std::string picType, pic, plist;
    std::function<void()> callFun;
    int type = 0;
    bool loop = false;
    float TimeAl = 0;
};
