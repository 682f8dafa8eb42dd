/*
 * Turns a parsed property list into start and end ranges, then births, moves and draws particles
 * from them. The factories run configure, which fills the ranges, the emission rate and the
 * texture. onEnter hooks update to a timer; an update first births particles through emit, then
 * ages and moves those in particles_, which draw reads without changing. active_ gates births
 * alone, so living particles play out after stopSystem. The base64 and inflate helpers unpack a
 * picture embedded in the list, used when no texture file gives one.
 */
#include "engine/render/particle_system.h"

#include <SDL.h>
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <numbers>

#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
constexpr const char* kTimerKey = "particle-system";
constexpr int kMaxParticles = 10000;            // a list asking for more is clamped
constexpr size_t kMaxTextureBytes = 16u << 20;  // an embedded picture above this is refused

// A missing key and a value of the wrong type both give the fallback, so a number stored as a
// string reads as 0 by default.
float number(const nlohmann::json& d, const char* key, float fallback = 0) {
    auto it = d.find(key);
    return it != d.end() && it->is_number() ? it->get<float>() : fallback;
}

std::string text(const nlohmann::json& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

float signedRandom() { return static_cast<float>(random().nextDouble() * 2.0 - 1.0); }

// A soft white dot, for lists that name no picture.
TexturePtr defaultDot() {
    // Built on the first call and shared by later ones; a failed build is kept as null too, and
    // draw skips a system without a texture.
    static TexturePtr dot = [] {
        constexpr int kSize = 32;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return TexturePtr();
        for (int y = 0; y < kSize; ++y) {
            // Rows are stepped by pitch, in bytes, since SDL may pad a row beyond its 32 pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < kSize; ++x) {
                // Distance from the centre as a fraction of the radius, measured at pixel centres:
                // the pixel at (16, 16) is about 0.044 out and gets alpha 243, while corners lie
                // beyond 1 and clamp to 0.
                float d = std::hypot(x + 0.5f - kSize / 2.0f, y + 0.5f - kSize / 2.0f) / (kSize / 2.0f);
                auto a = static_cast<uint32_t>(std::clamp(1.0f - d, 0.0f, 1.0f) * 255.0f);
                row[x] = (a << 24) | 0xFFFFFFu;
            }
        }
        return Texture::fromSurface(s, "<particle dot>");
    }();
    return dot;
}
}  // namespace

std::vector<uint8_t> decodeBase64(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : in) {
        // Padding and whitespace carry no bits. The cast matters because isspace is undefined for
        // a negative char.
        if (c == '=' || std::isspace(static_cast<unsigned char>(c))) continue;
        int v = value(c);
        if (v < 0) return {};
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // Each character adds six bits and a byte leaves once eight are waiting: "TWFu" holds 6,
        // 12, 18 and 24 bits in turn and yields 77, 97, 110. Bits already written stay in the
        // buffer, but the cast to uint8_t cuts them off. Leftover bits at the end are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(buffer >> bits));
        }
    }
    return out;
}

std::vector<uint8_t> inflateBytes(const std::vector<uint8_t>& data, size_t limit) {
    z_stream z{};
    // The empty test comes first, so returning here leaves no zlib state to release.
    if (data.empty() || inflateInit2(&z, 15 + 32) != Z_OK) return {};  // 32: zlib or gzip header
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Truncated input ends here as well: with nothing left to read, inflate reports
        // Z_BUF_ERROR rather than Z_STREAM_END, and the partial output is discarded below.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Checked after each chunk, so the output passes the limit by at most one chunk before the
        // loop ends. Overwriting rc also refuses a stream that finished in that very chunk.
        if (out.size() > limit) rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

// A draw of 0.5 lands on the value itself; the others spread evenly to both sides by up to the
// variance.
float ParticleSystem::Range::pick() const { return value + variance * signedRandom(); }

ParticleSystemPtr ParticleSystem::create(const std::string& plistFile) {
    auto& files = FileUtils::instance();
    nlohmann::json dict = nlohmann::json::object();
    if (!files.isFileExist(plistFile))
        logMissingOnce("particle list", plistFile);
    else
        dict = files.getValueMapFromFile(plistFile);
    // The slash stays in the folder because configure joins by plain concatenation:
    // "fx/fire.plist" gives "fx/", and a bare name gives an empty folder.
    size_t slash = plistFile.rfind('/');
    return createWithDictionary(dict, slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1));
}

ParticleSystemPtr ParticleSystem::createWithDictionary(const nlohmann::json& dict, const std::string& folder) {
    auto p = Node::create<ParticleSystem>();
    p->setAnchorPoint({0, 0});
    p->configure(dict, folder);
    return p;
}

void ParticleSystem::configure(const nlohmann::json& d, const std::string& folder) {
    // Returning here leaves the defaults in place: total_ is 0, active_ is false and there is no
    // texture, not even the dot.
    if (!d.is_object() || d.empty()) return;
    if (number(d, "emitterType") != 0) logWarning("particle list: radius mode is drawn as gravity mode");
    total_ = std::clamp(static_cast<int>(number(d, "maxParticles")), 0, kMaxParticles);
    duration_ = number(d, "duration", -1);
    life_ = {number(d, "particleLifespan"), number(d, "particleLifespanVariance")};
    angle_ = {number(d, "angle"), number(d, "angleVariance")};
    speed_ = {number(d, "speed"), number(d, "speedVariance")};
    startSize_ = {number(d, "startParticleSize"), number(d, "startParticleSizeVariance")};
    endSize_ = {number(d, "finishParticleSize"), number(d, "finishParticleSizeVariance")};
    // A finish size of exactly -1 is a marker, not a size: emit then keeps the particle at the
    // start size it drew.
    endSizeEqualsStart_ = endSize_.value == -1;
    startSpin_ = {number(d, "rotationStart"), number(d, "rotationStartVariance")};
    endSpin_ = {number(d, "rotationEnd"), number(d, "rotationEndVariance")};
    radial_ = {number(d, "radialAcceleration"), number(d, "radialAccelVariance")};
    tangential_ = {number(d, "tangentialAcceleration"), number(d, "tangentialAccelVariance")};
    gravity_ = {number(d, "gravityx"), number(d, "gravityy")};
    positionVariance_ = {number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey")};
    const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        std::string c = channels[i];
        startColor_[i] = {number(d, ("startColor" + c).c_str()), number(d, ("startColorVariance" + c).c_str())};
        endColor_[i] = {number(d, ("finishColor" + c).c_str()), number(d, ("finishColorVariance" + c).c_str())};
    }
    // The rate that keeps about total_ particles alive: 50 particles living 2 seconds give 25
    // births a second. The floor avoids a division by zero for a zero lifespan.
    float averageLife = std::max(life_.value, 0.0001f);
    emissionRate_ = static_cast<float>(total_) / averageLife;

    std::string file = text(d, "textureFileName");
    auto& files = FileUtils::instance();
    // Lookup order is the list's folder, the bare name, the embedded picture, then the dot.
    if (!file.empty() && files.isFileExist(folder + file))
        texture_ = TextureCache::instance().addImage(folder + file);
    else if (!file.empty() && files.isFileExist(file))
        texture_ = TextureCache::instance().addImage(file);
    if (!texture_) {
        std::string data = text(d, "textureImageData");
        if (!data.empty()) {
            std::vector<uint8_t> bytes = decodeBase64(data);
            // Bytes that start like a PNG are used as they are; other data is taken to be zlib or
            // gzip and inflated first.
            bool png = bytes.size() > 4 && bytes[0] == 0x89 && bytes[1] == 'P';
            if (!png) bytes = inflateBytes(bytes, kMaxTextureBytes);
            texture_ = Texture::fromImageData(bytes, "<particle picture>");
        }
    }
    if (!texture_) texture_ = defaultDot();
    particles_.reserve(static_cast<size_t>(std::min(total_, 1000)));
    active_ = total_ > 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // The callback captures this, so onExit has to unschedule it under the same key. Off the tree
    // the particles stand still.
    schedule([this](float dt) { update(dt); }, 0, kTimerKey);
}

void ParticleSystem::onExit() {
    unschedule(kTimerKey);
    Node::onExit();
}

void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitCounter_ = 0;
    active_ = total_ > 0;
}

// Only births end here; living particles keep moving until their life runs out, whereas
// resetSystem drops them and starts over.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystem::emit() {
    Particle p{};
    // Positions are relative to the node, so particles already born move along with it.
    p.pos = {positionVariance_.x * signedRandom(), positionVariance_.y * signedRandom()};
    float a = angle_.pick() * std::numbers::pi_v<float> / 180.0f;
    float v = speed_.pick();
    p.dir = {std::cos(a) * v, std::sin(a) * v};
    p.life = std::max(0.0f, life_.pick());
    // Divisor for the per-second changes below, kept above zero. A colour channel going from 1 to
    // 0 over 2 seconds gets -0.5.
    float life = std::max(p.life, 0.0001f);
    for (int i = 0; i < 4; ++i) {
        float s = std::clamp(startColor_[i].pick(), 0.0f, 1.0f), e = std::clamp(endColor_[i].pick(), 0.0f, 1.0f);
        p.color[i] = s;
        p.deltaColor[i] = (e - s) / life;
    }
    p.size = std::max(0.0f, startSize_.pick());
    float endSize = endSizeEqualsStart_ ? p.size : std::max(0.0f, endSize_.pick());
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = startSpin_.pick();
    p.deltaRotation = (endSpin_.pick() - p.rotation) / life;
    p.radialAccel = radial_.pick();
    p.tangentialAccel = tangential_.pick();
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (active_ && emissionRate_ > 0) {
        float interval = 1.0f / emissionRate_;
        emitCounter_ += dt;
        // At 25 births a second the interval is 0.04, so a dt of 0.1 births two and carries 0.02
        // over to the next update.
        while (static_cast<int>(particles_.size()) < total_ && emitCounter_ > interval) {
            emit();
            emitCounter_ -= interval;
        }
        if (emitCounter_ > interval) emitCounter_ = interval;  // a full system does not save up births
        elapsed_ += dt;
        // Tested after the births, so even a duration of 0 can emit during its first update. Any
        // negative duration never ends by itself.
        if (duration_ >= 0 && elapsed_ > duration_) stopSystem();
    }
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) {
            // The last particle fills the gap, which avoids shifting the rest but changes the
            // drawing order. i stays put so that the moved particle is still updated this time.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        float len = p.pos.length();
        // At the origin there is no outward direction, so radial and tangential pull both vanish
        // instead of dividing by zero.
        Vec2 radial = len > 1e-4f ? p.pos * (1.0f / len) : Vec2{};
        Vec2 tangential{-radial.y, radial.x};
        Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
        // Velocity changes before position, so this step already moves with the new velocity.
        p.dir = p.dir + accel * dt;
        p.pos = p.pos + p.dir * dt;
        for (int k = 0; k < 4; ++k) p.color[k] = std::clamp(p.color[k] + p.deltaColor[k] * dt, 0.0f, 1.0f);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    if (autoRemove_ && !active_ && particles_.empty() && getParent()) {
        // Removal waits for the end of the frame, because it would unschedule the timer whose
        // callback may be running now. The handle is locked again then, in case the node has gone
        // by that time.
        NodeHandle self = handle();
        Director::instance().callAtFrameEnd([self] {
            if (auto n = self.lock()) n->removeFromParent();
        });
        // Cleared so the removal is queued once; a later run needs setAutoRemoveOnFinish again.
        autoRemove_ = false;
    }
}

void ParticleSystem::draw(Renderer& renderer, const DrawState& state) {
    if (!texture_ || particles_.empty()) return;
    Size ts = texture_->size();
    TextureRegion whole{{0, 0, ts.width, ts.height}, false};
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        float rad = p.rotation * std::numbers::pi_v<float> / 180.0f;
        float c = std::cos(rad), s = std::sin(rad);
        AffineTransform local{c, -s, s, c, p.pos.x, p.pos.y};  // turned clockwise
        auto channel = [&](int k, uint8_t base) {
            // Adding 0.5 rounds to nearest: 0.5 of 255 becomes 128. Colours are clamped to 0..1 at
            // birth and in update, so the result fits a byte.
            return static_cast<uint8_t>(p.color[k] * static_cast<float>(base) + 0.5f);
        };
        Color4B tint{channel(0, state.color.r), channel(1, state.color.g), channel(2, state.color.b),
                     static_cast<uint8_t>(p.color[3] * std::clamp(state.opacity, 0.0f, 1.0f) * 255.0f + 0.5f)};
        float h = p.size / 2;
        // Starting at -h centres the square on the particle, so it turns about its middle.
        renderer.drawTexture(*texture_, whole, {-h, -h, p.size, p.size}, state.transform * local, tint);
    }
}

}  // namespace engine
