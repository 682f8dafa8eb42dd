#pragma once
// A small skeleton in memory and a log of its notifications, stamped with the frame they came in.
#include <string>
#include <vector>

#include "engine/skeleton/skeleton_animation.h"
#include "support/engine_fixture.h"

namespace skeleton_test {

// Frames of 1/64 s add up exactly, so "the 64th frame" is exactly one second.
constexpr float kFrame = 1.0f / 64.0f;

// walk: 1 s, 4 frames, moves right, an event at 0.25 s; jump: 0.5 s, 2 frames, grows, an
// event at its very end; idle: 2 s. The gold skin has its own walk frames only.
inline const char* kSkeletonText = R"({
  "format": "lumatide-skeleton", "version": 1, "size": [100, 50], "offset": [10, -5],
  "skins": ["default", "gold"],
  "animations": {
    "walk": { "duration": 1.0, "frames": 4,
              "keys": [{ "time": 0, "x": 0 }, { "time": 1, "x": 40 }],
              "events": [{ "time": 0.25, "name": "step", "int": 7, "float": 1.5, "string": "left" }] },
    "jump": { "duration": 0.5, "frames": 2,
              "keys": [{ "time": 0, "scale": 1 }, { "time": 0.5, "scale": 2, "rotation": 90 }],
              "events": [{ "time": 0.5, "name": "land" }] },
    "idle": { "duration": 2.0, "frames": 1 }
  }
})";

inline const char* kAtlasText = R"({
  "format": "lumatide-atlas", "version": 1, "texture": "test.png", "size": [512, 64],
  "regions": {
    "default/walk/0": [0, 0, 100, 50], "default/walk/1": [100, 0, 100, 50],
    "default/walk/2": [200, 0, 100, 50], "default/walk/3": [300, 0, 100, 50],
    "default/jump/0": [400, 0, 100, 50], "default/jump/1": [0, 0, 100, 50],
    "default/idle/0": [100, 0, 100, 50],
    "gold/walk/0": [0, 0, 100, 50], "gold/walk/1": [0, 0, 100, 50],
    "gold/walk/2": [0, 0, 100, 50], "gold/walk/3": [0, 0, 100, 50]
  }
})";

inline engine::SkeletonDataPtr testData(float scale = 1) {
    return engine::SkeletonData::parse(kSkeletonText, kAtlasText, scale, "test.json");
}

class SkeletonTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        data = testData();
        ASSERT_NE(data, nullptr);
    }

    // Records every notification as "start walk", "event walk step" ... with its frame.
    void listen(engine::AnimationState& state) {
        state.setListener(
            [this](engine::TrackEventType type, const engine::TrackEntryPtr& e, const engine::SkeletonEventData* ev) {
                switch (type) {
                    case engine::TrackEventType::Start: note("start " + e->animationName); break;
                    case engine::TrackEventType::End: note("end " + e->animationName); break;
                    case engine::TrackEventType::Complete: note("complete " + e->animationName); break;
                    case engine::TrackEventType::Event: note("event " + e->animationName + " " + ev->name); break;
                }
            });
    }
    void listen(engine::SkeletonAnimation& node) {
        node.setStartListener([this](const engine::TrackEntry& e) { note("start " + e.animationName); });
        node.setEndListener([this](const engine::TrackEntry& e) { note("end " + e.animationName); });
        node.setCompleteListener([this](const engine::TrackEntry& e) { note("complete " + e.animationName); });
        node.setEventListener([this](const engine::TrackEntry& e, const engine::SkeletonEventData& ev) {
            note("event " + e.animationName + " " + ev.name);
        });
    }
    void note(const std::string& what) { seen.push_back({what, frame}); }

    // Advances frame by frame.
    template <class Animated>
    void step(Animated& animated, int frames) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            animated.update(kFrame);
        }
    }

    struct Seen {
        std::string what;
        int frame;
        bool operator==(const Seen&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << s.what << "@" << s.frame; }

    engine::SkeletonDataPtr data;
    std::vector<Seen> seen;
    int frame = 0;
};

}  // namespace skeleton_test
