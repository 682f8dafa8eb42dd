/*
 * Checks that the recording backend logs audio calls in order within a fixed limit, and that the
 * engine passes its calls to whichever backend is installed. The engine owns its backend and
 * starts with a recorder; recorder() gives null while another kind is in place, and installing
 * null brings an empty recorder back.
 */
#include "engine/audio/audio_engine.h"

#include <gtest/gtest.h>

using engine::AudioBackend;
using engine::AudioEngine;
using engine::RecordingAudioBackend;
using Kind = RecordingAudioBackend::Call::Kind;

namespace {

TEST(RecordingAudioBackendTest, RecordsEveryCallInOrderWithDistinctIds) {
    RecordingAudioBackend recorder;
    recorder.preload("res/music/click.mp3");
    int once = recorder.playEffect("res/music/click.mp3", false);
    int loop = recorder.playEffect("res/music/reel_spin.mp3", true);
    recorder.stopEffect(loop);
    recorder.stopAllEffects();

    EXPECT_NE(once, loop);
    // A real play must never return the invalid id, or a caller could not tell a started sound
    // from a failed one.
    EXPECT_NE(once, AudioBackend::kInvalidId);
    const auto& calls = recorder.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, Kind::Preload);
    EXPECT_EQ(calls[1].kind, Kind::PlayEffect);
    EXPECT_FALSE(calls[1].loop);
    EXPECT_EQ(calls[1].id, once);
    EXPECT_EQ(calls[2].path, "res/music/reel_spin.mp3");
    EXPECT_TRUE(calls[2].loop);
    EXPECT_EQ(calls[3].kind, Kind::StopEffect);
    EXPECT_EQ(calls[3].id, loop);
    EXPECT_EQ(calls[4].kind, Kind::StopAllEffects);
    // Only plays appear in this list, in call order; the preload and the stops are left out.
    EXPECT_EQ(recorder.playedEffects(), (std::vector<std::string>{"res/music/click.mp3", "res/music/reel_spin.mp3"}));
    recorder.clear();
    EXPECT_TRUE(recorder.calls().empty());
}

// A client without a sound device plays on the recorder for hours: it keeps only the latest calls.
TEST(RecordingAudioBackendTest, KeepsOnlyTheLatestCallsOldestFirst) {
    RecordingAudioBackend recorder;
    const std::size_t extra = 5;
    int last = 0;
    for (std::size_t i = 0; i < RecordingAudioBackend::kCallsKept + extra; ++i)
        last = recorder.playEffect("res/music/" + std::to_string(i) + ".mp3", false);
    recorder.stopEffect(last);

    const auto& calls = recorder.calls();
    ASSERT_EQ(calls.size(), RecordingAudioBackend::kCallsKept);
    // The plays and the stop make kCallsKept + 6 calls, so the six oldest, numbered 0 to 5, have
    // dropped out and number 6 is now the first.
    EXPECT_EQ(calls.front().path, "res/music/" + std::to_string(extra + 1) + ".mp3");
    EXPECT_EQ(calls.back().kind, Kind::StopEffect);
    EXPECT_EQ(calls.back().id, last);
    // The stop takes one of the kept places, which leaves one fewer for plays.
    EXPECT_EQ(recorder.playedEffects().size(), RecordingAudioBackend::kCallsKept - 1);
}

// A backend of another kind, to see the facade hand calls on.
class CountingBackend final : public AudioBackend {
public:
    void preload(const std::string&) override { ++preloads; }
    int playEffect(const std::string& path, bool loop) override {
        last = path + (loop ? " loop" : " once");
        // A fixed id shows that the engine returns the backend's own id and does not make one up.
        return 42;
    }
    void stopEffect(int id) override { stopped = id; }
    void stopAllEffects() override { ++stopAll; }
    int preloads = 0, stopped = 0, stopAll = 0;
    std::string last;
};

TEST(AudioEngineTest, RecordsByDefaultAndHandsCallsToAnInstalledBackend) {
    AudioEngine audio;
    ASSERT_NE(audio.recorder(), nullptr);
    audio.playEffect("res/music/click.mp3");
    EXPECT_EQ(audio.recorder()->playedEffects(), std::vector<std::string>{"res/music/click.mp3"});
    EXPECT_FALSE(audio.recorder()->calls()[0].loop);

    auto counting = std::make_unique<CountingBackend>();
    // The plain pointer is taken before the move, because the engine owns the backend afterwards
    // and the test still has to read its counters.
    CountingBackend* backend = counting.get();
    audio.setBackend(std::move(counting));
    EXPECT_EQ(audio.recorder(), nullptr);
    audio.preload("a.ogg");
    EXPECT_EQ(audio.playEffect("a.ogg", true), 42);
    audio.stopEffect(42);
    audio.stopAllEffects();
    EXPECT_EQ(backend->preloads, 1);
    EXPECT_EQ(backend->last, "a.ogg loop");
    EXPECT_EQ(backend->stopped, 42);
    EXPECT_EQ(backend->stopAll, 1);

    audio.setBackend(nullptr);
    ASSERT_NE(audio.recorder(), nullptr);
    // The click played at the beginning is not in the list, so its calls do not survive a change
    // of backend.
    EXPECT_TRUE(audio.recorder()->calls().empty());
}

TEST(AudioEngineTest, TheSharedInstanceStartsWithTheRecorder) {
    // The instance is shared by the whole process, so this holds only if no earlier test leaves
    // another backend installed on it.
    EXPECT_NE(AudioEngine::instance().recorder(), nullptr);
}

}  // namespace
