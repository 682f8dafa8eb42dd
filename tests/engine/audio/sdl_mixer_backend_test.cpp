/*
 * Plays real files through the SDL mixer backend on SDL's dummy driver, then checks which backend
 * is chosen with and without a sound device. The fixture writes small sounds into a temporary
 * folder, puts it on the search path and opens the mixer; the tests start sounds by resource name
 * and follow them by the id they get back. Search paths, log sink and the single open mixer are
 * shared by the whole process, so they are given back at the end of a test. A mixer left open
 * would make the next open fail.
 */
#include "engine/audio/sdl_mixer_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

using engine::AudioBackend;
using engine::SdlMixerBackend;

namespace {

// A mono 16-bit tone in a WAV file, written byte by byte.
std::string toneWav(float seconds, float hz) {
    const int rate = 22050;
    // Cut down to whole samples: 0.05 s * 22050 = 1102.5 gives 1102 samples, which is 2204 bytes
    // of data.
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::string out;
    // WAV numbers are little-endian. Shifting writes the low byte first whatever the byte order of
    // the machine.
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&out](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    out += "RIFF";
    // The RIFF size leaves out the eight bytes of the tag and the size itself: the header is 44
    // bytes, so 36 of them count, plus two bytes per sample.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    // Length of the format block: the six fields that follow, up to the bits per sample, take 16
    // bytes.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame, then bits per sample; for 16-bit mono they
    // must agree: 22050 * 2 = 44100.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    // The sine goes through int16_t first, because turning a negative float straight into an
    // unsigned type is undefined; int16_t to uint16_t keeps the bits.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * 3.14159265f * hz * i / rate))));
    return out;
}

// The real mixer over SDL's dummy sound driver, which plays in real time without a sound card.
class SdlMixerBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("lumatide-mixer-" + std::to_string(::getpid()));
        // Must come before the first put, as an ofstream does not create missing folders.
        std::filesystem::create_directories(folder / "res/music");
        put("res/music/short.wav", toneWav(0.05f, 880));
        put("res/music/long.wav", toneWav(1.0f, 440));
        // WAV content under an MP3 name: the mixer goes by what the bytes are
        put("res/music/disguised.mp3", toneWav(0.05f, 660));
        put("res/music/broken.ogg", "this is not a sound");
        savedPaths = engine::FileUtils::instance().getSearchPaths();
        engine::FileUtils::instance().addSearchPath(folder.string(), true);
        engine::FileUtils::instance().addSearchPath(LUMATIDE_TEST_GENERATED_ASSET_DIR, false);
        // Installed before the mixer opens, so lines logged while opening are caught too. The sink
        // holds this, so it must be replaced before the fixture goes.
        previousSink = engine::setLogSink([this](engine::LogLevel, std::string_view m) { logLines.emplace_back(m); });
        std::string why;
        mixer = SdlMixerBackend::open(&why);
        // A failed ASSERT here skips the test body, but TearDown still runs and then resets an
        // empty pointer, which does nothing.
        ASSERT_NE(mixer, nullptr) << why;
    }
    void TearDown() override {
        // The mixer closes first, while the log sink and the files are still in place.
        mixer.reset();
        engine::setLogSink(previousSink);
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        std::filesystem::remove_all(folder);
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // Waits (up to two seconds) for the sound thread to finish an effect.
    bool finishes(int id) {
        // 200 turns of 10 ms make the two seconds, and the loop leaves early once the effect is
        // over. A looping effect uses up the whole wait and gives false.
        for (int i = 0; i < 200 && mixer->isPlaying(id); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !mixer->isPlaying(id);
    }
    int linesAbout(const std::string& part) const {
        int n = 0;
        // The comparison adds 0 or 1, so a line that holds the text twice still counts once.
        for (const auto& l : logLines) n += l.find(part) != std::string::npos;
        return n;
    }

    std::filesystem::path folder;
    std::vector<std::string> savedPaths;
    std::vector<std::string> logLines;
    engine::LogSink previousSink;
    std::unique_ptr<SdlMixerBackend> mixer;
};

TEST_F(SdlMixerBackendTest, PlaysAnEffectOnceUntilItEnds) {
    int id = mixer->playEffect("res/music/short.wav", false);
    ASSERT_NE(id, AudioBackend::kInvalidId);
    EXPECT_TRUE(finishes(id));
}

TEST_F(SdlMixerBackendTest, PlaysTheGeneratedSoundsWhateverTheirFormat) {
    // The first two come from the generated asset folder, the third from SetUp.
    for (const char* name : {"res/music/click.mp3", "res/music/collect_coins.ogg", "res/music/disguised.mp3"}) {
        SCOPED_TRACE(name);
        int id = mixer->playEffect(name, false);
        ASSERT_NE(id, AudioBackend::kInvalidId) << "built the placeholder_art target?";
        EXPECT_TRUE(finishes(id));
    }
}

TEST_F(SdlMixerBackendTest, ALoopPlaysOnUntilStoppedAndStopAllStopsEverything) {
    int loop = mixer->playEffect("res/music/short.wav", true);
    int other = mixer->playEffect("res/music/long.wav", false);
    // The short sound lasts 50 ms, so after 150 ms only looping can keep it going. The long one
    // lasts a second and is still playing when the loop is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(mixer->isPlaying(loop)) << "three times its length and still going";
    mixer->stopEffect(loop);
    EXPECT_FALSE(mixer->isPlaying(loop));
    EXPECT_TRUE(mixer->isPlaying(other));
    // Started so that stopAllEffects has both a looping and a one-time effect to end.
    int again = mixer->playEffect("res/music/short.wav", true);
    mixer->stopAllEffects();
    EXPECT_FALSE(mixer->isPlaying(other));
    EXPECT_FALSE(mixer->isPlaying(again));
}

// An id stands for one playing of a sound, not for a channel, so a stale id must not stop whatever
// plays there now. The second effect loops so that it cannot end by itself before the check.
TEST_F(SdlMixerBackendTest, StoppingAFinishedEffectLeavesANewerOneOnItsChannel) {
    int first = mixer->playEffect("res/music/short.wav", false);
    ASSERT_TRUE(finishes(first));
    int second = mixer->playEffect("res/music/long.wav", true);  // likely the same, freed channel
    mixer->stopEffect(first);
    EXPECT_TRUE(mixer->isPlaying(second));
    mixer->stopEffect(second);
}

TEST_F(SdlMixerBackendTest, PreloadDecodesOnceAndBadFilesPlayNothingSaidOnce) {
    mixer->preload("res/music/short.wav");
    mixer->preload("res/music/short.wav");
    EXPECT_EQ(mixer->loadedCount(), 1u);

    // The second round fails like the first but must add no log line, hence the counts of 1 below.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mixer->playEffect("res/music/missing-for-mixer.mp3", false), AudioBackend::kInvalidId);
        EXPECT_EQ(mixer->playEffect("res/music/broken.ogg", false), AudioBackend::kInvalidId);
    }
    EXPECT_EQ(linesAbout("missing-for-mixer.mp3"), 1);
    EXPECT_EQ(linesAbout("broken.ogg\" cannot be decoded"), 1);
    // Files that failed do not count as loaded; short.wav is still the only one.
    EXPECT_EQ(mixer->loadedCount(), 1u);
    mixer->stopEffect(AudioBackend::kInvalidId);  // harmless
}

TEST_F(SdlMixerBackendTest, OnlyOneMixerOpensAtATime) {
    std::string why;
    // The fixture already holds the open mixer, so this call fails and puts the reason into why.
    EXPECT_EQ(SdlMixerBackend::open(&why), nullptr);
    EXPECT_EQ(why, "the mixer is open already");
}

TEST(OpenAudioBackendTest, ChoosesTheMixerWhenASoundDeviceOpens) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto backend = engine::openAudioBackend();
    EXPECT_NE(dynamic_cast<SdlMixerBackend*>(backend.get()), nullptr);
}

TEST(OpenAudioBackendTest, FallsBackToTheRecorderWithOneLogLineWithoutASoundDevice) {
    std::vector<std::string> lines;
    auto previous = engine::setLogSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
    ::setenv("SDL_AUDIODRIVER", "no_such_sound_driver", 1);
    // SDL knows no driver of this name, so opening the mixer fails and the factory hands out the
    // recorder.
    auto backend = engine::openAudioBackend();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Put back before the checks, because a failing ASSERT returns at once and would leave a sink
    // that refers to the dead vector.
    engine::setLogSink(previous);

    auto* recorder = dynamic_cast<engine::RecordingAudioBackend*>(backend.get());
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound device"), std::string::npos);
    recorder->playEffect("res/music/click.mp3", false);
    EXPECT_EQ(recorder->playedEffects(), std::vector<std::string>{"res/music/click.mp3"});
}

TEST(OpenAudioBackendTest, TheFacadePlaysThroughTheMixer) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto saved = engine::FileUtils::instance().getSearchPaths();
    engine::FileUtils::instance().addSearchPath(LUMATIDE_TEST_GENERATED_ASSET_DIR, true);
    engine::AudioEngine audio;
    audio.setBackend(engine::openAudioBackend());
    // No recorder means that the mixer was chosen, not the fallback.
    EXPECT_EQ(audio.recorder(), nullptr);
    int id = audio.playEffect("res/music/click.mp3");
    EXPECT_NE(id, AudioBackend::kInvalidId);
    audio.stopAllEffects();
    audio.setBackend(nullptr);  // closes the mixer
    // The mixer opened here is a temporary and closes again at the end of the statement.
    EXPECT_NE(SdlMixerBackend::open(), nullptr) << "closed, so it opens again";
    engine::FileUtils::instance().setSearchPaths(saved);
}

}  // namespace
