#pragma once
// Sound effects: the AudioEngine facade the client calls, over a replaceable backend.
// Paths are the names the client uses ("res/music/click.mp3"); a backend that plays files
// resolves them through FileUtils. The default backend only records (headless runs, tests).
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend {
public:
    static constexpr int kInvalidId = -1;

    virtual ~AudioBackend() = default;
    // Loads an effect ahead of its first play.
    virtual void preload(const std::string& path) = 0;
    // Starts an effect once or looping; the id names it for stopEffect, kInvalidId on failure.
    virtual int playEffect(const std::string& path, bool loop) = 0;
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;
};

// Plays nothing and remembers the last kCallsKept calls in order: a client without a sound device
// runs on it for hours, so what it remembers must not grow with the run.
class RecordingAudioBackend final : public AudioBackend {
public:
    static constexpr std::size_t kCallsKept = 1024;

    struct Call {
        enum class Kind { Preload, PlayEffect, StopEffect, StopAllEffects };
        Kind kind;
        std::string path;   // Preload, PlayEffect
        bool loop = false;  // PlayEffect
        int id = 0;         // PlayEffect (the id handed out), StopEffect
    };

    void preload(const std::string& path) override;
    int playEffect(const std::string& path, bool loop) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;

    // The calls kept, oldest first.
    const std::deque<Call>& calls() const { return calls_; }
    // The paths of the played effects among the calls kept, in order.
    std::vector<std::string> playedEffects() const;
    void clear() { calls_.clear(); }

private:
    void record(Call call);

    std::deque<Call> calls_;
    int nextId_ = 1;
};

class AudioEngine {
public:
    static AudioEngine& instance();
    AudioEngine();

    // Takes over the backend; nullptr puts a fresh recorder back.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The backend when it is the recorder, else nullptr.
    RecordingAudioBackend* recorder();

    void preload(const std::string& path) { backend_->preload(path); }
    int playEffect(const std::string& path, bool loop = false) { return backend_->playEffect(path, loop); }
    void stopEffect(int id) { backend_->stopEffect(id); }
    void stopAllEffects() { backend_->stopAllEffects(); }

private:
    std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
