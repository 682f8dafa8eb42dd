/*
 * Routes sound calls from one shared engine to the backend it owns, and implements the backend
 * that only logs them. The recorder's playback methods all end in record(), which bounds the
 * history. The engine starts on a recorder and setBackend swaps a null for one, so the inline
 * forwarders dereference backend_ unchecked.
 */
#include "engine/audio/audio_engine.h"

#include <utility>

namespace engine {

// ---- recorder ----

void RecordingAudioBackend::record(Call call) {
    // Dropping the oldest entry before the push caps the log: call 1025 pushes out call 1.
    if (calls_.size() == kCallsKept) calls_.pop_front();
    calls_.push_back(std::move(call));
}

void RecordingAudioBackend::preload(const std::string& path) { record({Call::Kind::Preload, path, false, 0}); }

int RecordingAudioBackend::playEffect(const std::string& path, bool loop) {
    int id = nextId_++;
    record({Call::Kind::PlayEffect, path, loop, id});
    return id;
}

void RecordingAudioBackend::stopEffect(int id) { record({Call::Kind::StopEffect, {}, false, id}); }

void RecordingAudioBackend::stopAllEffects() { record({Call::Kind::StopAllEffects, {}, false, 0}); }

std::vector<std::string> RecordingAudioBackend::playedEffects() const {
    std::vector<std::string> paths;
    for (const Call& call : calls_) {
        if (call.kind == Call::Kind::PlayEffect) paths.push_back(call.path);
    }
    return paths;
}

// ---- facade ----

AudioEngine& AudioEngine::instance() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // The old backend is destroyed by this assignment, after its replacement exists.
    backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
}

RecordingAudioBackend* AudioEngine::recorder() { return dynamic_cast<RecordingAudioBackend*>(backend_.get()); }

}  // namespace engine
