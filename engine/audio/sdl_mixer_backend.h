#pragma once
// The sound backend that plays effects through SDL2_mixer, and the choice between it and the
// recorder at start-up.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_engine.h"

struct Mix_Chunk;

namespace engine {

// Plays effects on the machine's sound device. Files are found through FileUtils and decoded
// once (WAV, OGG, MP3 ... told apart by their content); a missing or undecodable file is logged
// once and plays nothing. Only one may be open at a time (the mixer is one per process).
class SdlMixerBackend final : public AudioBackend {
public:
    // The most effects that sound at once; a play beyond that is dropped (logged).
    static constexpr int kChannels = 32;

    // Opens the sound device; null when there is none (or one is open already), with the
    // reason in `whyNot`.
    static std::unique_ptr<SdlMixerBackend> open(std::string* whyNot = nullptr);
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    void preload(const std::string& path) override;
    int playEffect(const std::string& path, bool loop) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;

    // Whether the effect the id names is still sounding.
    bool isPlaying(int id) const;
    // Effects decoded and kept.
    size_t loadedCount() const { return chunks_.size(); }

private:
    SdlMixerBackend();
    Mix_Chunk* chunkFor(const std::string& path);

    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // by full path
    std::vector<int> channelOwner_;                       // the id last started on each channel
    int nextId_ = 1;
};

// The backend a client with a screen uses: the mixer when a sound device opens, else (as on a
// machine without sound, like CI) the recorder, said in one log line.
std::unique_ptr<AudioBackend> openAudioBackend();

}  // namespace engine
