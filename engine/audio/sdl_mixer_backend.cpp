/*
 * Turns play requests into SDL_mixer channels: a name is resolved to a full path, decoded into a
 * cached chunk and started on a free channel, which is then tied to a fresh id. Callers hold ids,
 * not channels, because the mixer reuses a channel once its sound ends. Instances come only from
 * open(), whose setup the destructor undoes; mixerOpen ties the two together.
 */
#include "engine/audio/sdl_mixer_backend.h"

#include <algorithm>
#include <unordered_set>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace engine {
namespace {

bool mixerOpen = false;

// A sound asked for again and again (a button's click) is reported the first time only.
void warnOnce(const std::string& path, const std::string& problem, const std::string& detail = {}) {
    static std::unordered_set<std::string> said;
    // The key joins problem and path, so a file first missing and later undecodable is reported
    // once for each.
    if (said.insert(problem + '\n' + path).second)
        logWarning("sound: \"" + path + "\" " + problem + (detail.empty() ? "" : " (" + detail + ")") + "; not played");
}

}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::open(std::string* whyNot) {
    auto fail = [whyNot](std::string reason) {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    if (mixerOpen) return fail("the mixer is open already");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Copied before the teardown, since later SDL calls may replace the error text.
        std::string reason = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(reason);
    }
    // The mixer starts with 8 channels; the count must match the size of channelOwner_, which is
    // indexed by channel.
    Mix_AllocateChannels(kChannels);
    mixerOpen = true;
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend());
}

SdlMixerBackend::SdlMixerBackend() : channelOwner_(kChannels, kInvalidId) {}

SdlMixerBackend::~SdlMixerBackend() {
    Mix_HaltChannel(-1);  // no channel may still read a chunk that is freed below
    for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixerOpen = false;
}

Mix_Chunk* SdlMixerBackend::chunkFor(const std::string& path) {
    std::string full = FileUtils::instance().fullPathForFilename(path);
    if (full.empty()) {
        warnOnce(path, "is missing");
        return nullptr;
    }
    // Keyed by the resolved path, so two names that lead to one file share a chunk.
    if (auto it = chunks_.find(full); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(full.c_str());
    if (!chunk) {
        // not remembered: a file replaced by a patch gets another try
        warnOnce(path, "cannot be decoded", Mix_GetError());
        return nullptr;
    }
    chunks_.emplace(full, chunk);
    return chunk;
}

void SdlMixerBackend::preload(const std::string& path) { chunkFor(path); }

int SdlMixerBackend::playEffect(const std::string& path, bool loop) {
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return kInvalidId;
    // Channel -1 asks for any free one; the loop count is -1 for endless and 0 for a single play.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        logWarning("sound: no free channel for " + path);
        return kInvalidId;
    }
    int id = nextId_++;
    // Overwriting the owner retires the old id: if 5 ended on channel 3 and 9 starts there,
    // stopEffect(5) finds no match and 9 plays on.
    channelOwner_[static_cast<size_t>(channel)] = id;
    return id;
}

void SdlMixerBackend::stopEffect(int id) {
    if (id == kInvalidId) return;
    // An id whose effect has finished may share its channel with a newer effect: that one stays.
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channelOwner_[static_cast<size_t>(channel)] == id) {
            if (Mix_Playing(channel)) Mix_HaltChannel(channel);
            channelOwner_[static_cast<size_t>(channel)] = kInvalidId;
        }
    }
}

void SdlMixerBackend::stopAllEffects() {
    Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), kInvalidId);
}

bool SdlMixerBackend::isPlaying(int id) const {
    if (id == kInvalidId) return false;
    for (int channel = 0; channel < kChannels; ++channel) {
        // An effect that ends by itself leaves its id in the table, so the mixer has to be asked
        // as well.
        if (channelOwner_[static_cast<size_t>(channel)] == id) return Mix_Playing(channel) != 0;
    }
    return false;
}

std::unique_ptr<AudioBackend> openAudioBackend() {
    std::string why;
    if (auto mixer = SdlMixerBackend::open(&why)) return mixer;
    logInfo("sound: no sound device (" + why + "); sounds are recorded, not played");
    return std::make_unique<RecordingAudioBackend>();
}

}  // namespace engine
