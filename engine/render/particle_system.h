#pragma once
// A simple particle emitter loaded from a particle property list (gravity mode): particles are
// born at the node's origin with random variations, move under gravity and radial and tangential
// acceleration, change size and colour over their life, and are drawn with the list's texture.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/render/texture.h"

namespace engine {

class ParticleSystem;
using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;

class ParticleSystem : public Node {
public:
    // A missing or broken list gives an emitter that emits nothing (logged once).
    static ParticleSystemPtr create(const std::string& plistFile);
    // `folder` is where the list's texture file is looked up.
    static ParticleSystemPtr createWithDictionary(const nlohmann::json& dict, const std::string& folder);

    void onEnter() override;
    void onExit() override;
    // Advances the particles by dt seconds (the node's frame timer calls it while running).
    void update(float dt);
    void resetSystem();
    void stopSystem();
    bool isActive() const { return active_; }
    size_t getParticleCount() const { return particles_.size(); }
    int getTotalParticles() const { return total_; }
    float getDuration() const { return duration_; }
    // Removes the node from its parent once it has stopped and its last particle has died.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    const TexturePtr& getTexture() const { return texture_; }

    void draw(Renderer& renderer, const DrawState& state) override;

private:
    struct Particle {
        Vec2 pos, dir;
        float color[4], deltaColor[4];
        float size, deltaSize;
        float rotation, deltaRotation;
        float life;
        float radialAccel, tangentialAccel;
    };
    struct Range {
        float value = 0, variance = 0;
        float pick() const;
    };
    void configure(const nlohmann::json& dict, const std::string& folder);
    void emit();

    std::vector<Particle> particles_;
    int total_ = 0;
    float duration_ = -1;  // -1: endless
    float emissionRate_ = 0;
    float emitCounter_ = 0, elapsed_ = 0;
    bool active_ = false;
    bool autoRemove_ = false;
    Range life_, angle_, speed_, startSize_, endSize_, startSpin_, endSpin_, radial_, tangential_;
    Range startColor_[4], endColor_[4];
    Vec2 positionVariance_, gravity_;
    bool endSizeEqualsStart_ = false;
    TexturePtr texture_;
};

// Standard base64 (whitespace skipped); empty on malformed input.
std::vector<uint8_t> decodeBase64(const std::string& text);
// Inflates zlib or gzip data; empty on malformed input or above `limit` bytes.
std::vector<uint8_t> inflateBytes(const std::vector<uint8_t>& data, size_t limit);

}  // namespace engine
