#pragma once
// One reel of the treasure machine: a strip of two cells 150 px high moving down one cell per step,
// from 3 cells per second gaining 5 after each cell up to 18. Each step recycles the cell that left
// the window to the top with a drawn face; after stopSpin the resting face is put on top, and one step
// later the reel stops at once with it in view.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.h"

namespace engine {
class Sprite;
}

class TreasureWheel : public engine::Node {
public:
    static constexpr float kCellHeight = 150;
    static constexpr int kSlowest = 3;
    static constexpr int kGain = 5;
    static constexpr int kTop = 18;
    using DrawFace = std::function<int(const std::vector<int>&)>;

    // Both cells show face 0, the one in view at the strip's origin and the other directly above it;
    // `draw` picks each passing face (uniformly by default).
    TreasureWheel(std::array<std::shared_ptr<engine::Sprite>, 2> cells, std::vector<int> faces, DrawFace draw = {});
    void init() override;

    void startSpin();
    // Comes to rest on `face`, at most two steps later.
    void stopSpin(int face);

    bool spinning() const { return spinning_; }
    // The face in view.
    int visibleFace() const { return faces_[0]; }
    int speed() const { return speed_; }

private:
    void step();
    void stepDone();
    void recycle();
    void setFace(std::size_t cell, int face);

    std::array<std::shared_ptr<engine::Sprite>, 2> cells_;  // [in view, above it]
    std::array<int, 2> faces_{0, 0};
    std::vector<int> faceList_;
    DrawFace draw_;
    engine::NodePtr strip_;
    int speed_ = kSlowest;
    bool stopRequested_ = false;
    int stopCount_ = 1;
    int restingFace_ = 0;
    bool spinning_ = false;
};
