/*
 * Runs particle emitters built from property lists or dictionaries inside a live scene, then
 * checks their counts, texture, drawing and removal. Small encoders in this file produce the
 * compressed, base64-coded data that the engine's decoders must read back. The last test calls
 * those decoders directly, with input that is broken or too large.
 */
#include "engine/render/particle_system.h"

#include <zlib.h>

#include "engine/base/clock.h"
#include "engine/core/scene.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;

// Bytes are shifted into the buffer and taken out six bits at a time, and leftover bits are padded
// with zeros on the right. "hello" is 40 bits: six digits, then 4 bits shifted left by 2 for a
// seventh, then one "=" to reach a multiple of four.
std::string base64(const std::vector<uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += digits[(buffer >> bits) & 63];
        }
    }
    if (bits > 0) out += digits[(buffer << (6 - bits)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes) {
    uLongf size = compressBound(bytes.size());
    std::vector<uint8_t> out(size);
    // On entry size is the room in the buffer, on return the bytes written, so the vector must be
    // cut to it afterwards.
    compress2(out.data(), &size, bytes.data(), bytes.size(), 9);
    out.resize(size);
    return out;
}

class ParticleSystemTest : public testing_support::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The angle has a random variance, so a fixed seed keeps the particles the same from run
        // to run.
        seedRandom(7);
    }
    // A duration of -1 makes an emitter that does not stop by itself; a positive one is in
    // seconds.
    nlohmann::json emitter(float duration) {
        return {{"maxParticles", 50},
                {"duration", duration},
                {"particleLifespan", 0.5},
                {"angle", 90},
                {"angleVariance", 20},
                {"speed", 400},
                {"gravityx", 0},
                {"gravityy", -200},
                {"startParticleSize", 40},
                {"finishParticleSize", 10},
                {"startColorRed", 1},
                {"startColorGreen", 1},
                {"startColorBlue", 1},
                {"startColorAlpha", 1},
                {"finishColorAlpha", 0.2},
                {"emitterType", 0},
                {"textureFileName", "spark.png"}};
    }
    // Runs the emitter in a scene at (1000, 400) for `frames` frames.
    ParticleSystemPtr running(const ParticleSystemPtr& p, int frames) {
        scene = Node::create<Scene>();
        p->setPosition(1000, 400);
        scene->addChild(p);
        Director::instance().runWithScene(scene);
        Director::instance().stepFrames(frames);
        return p;
    }
    std::shared_ptr<Scene> scene;
};

TEST_F(ParticleSystemTest, EmitsMovesAndDrawsParticlesFromAList) {
    writeSolidPng("fx/spark.png", 8, 8, {255, 255, 255, 255});
    writeFile("fx/snow.plist", writePlist(emitter(-1)));
    auto p = running(ParticleSystem::create("fx/snow.plist"), 30);
    EXPECT_EQ(p->getTotalParticles(), 50);
    // The list names only "spark.png" while the file is in fx/, so the picture has to be found
    // relative to the list's own folder.
    EXPECT_FALSE(p->getTexture()->isPlaceholder());
    EXPECT_GT(p->getParticleCount(), 20u);
    EXPECT_LE(p->getParticleCount(), 50u);
    EXPECT_TRUE(p->isActive());
    auto image = render(*scene);
    // A particle sent straight up climbs 400 x 0.5 - 200 x 0.5 x 0.5 / 2 = 175 units in its half
    // second, well within this region.
    EXPECT_GT(inkIn(image, {800, 400, 400, 300}), 20);  // they rise from the emitter
    EXPECT_EQ(inkIn(image, {0, 0, 600, 1536}), 0);
}

TEST_F(ParticleSystemTest, FiniteEmitterStopsDiesOutAndCanRemoveItself) {
    writeFile("fx/burst.plist", writePlist(emitter(0.2f)));
    auto p = ParticleSystem::create("fx/burst.plist");
    p->setAutoRemoveOnFinish(true);
    running(p, 20);
    EXPECT_FALSE(p->isActive());
    // Emission has ended, but the last particles still live up to 0.5 seconds; the emitter is
    // removed only once they are gone. The local pointer keeps it valid for the checks after that.
    Director::instance().stepFrames(40);
    EXPECT_EQ(p->getParticleCount(), 0u);
    EXPECT_EQ(p->getParent(), nullptr);
}

TEST_F(ParticleSystemTest, EmbeddedPictureIsDecodedAndBrokenListsAreSafe) {
    writeSolidPng("dot.png", 4, 4, {255, 0, 0, 255});
    auto png = FileUtils::instance().getDataFromFile("dot.png");
    auto dict = emitter(-1);
    // Without a file name, the embedded data is the only source for the picture.
    dict.erase("textureFileName");
    dict["textureImageData"] = base64(deflated(png));
    auto p = ParticleSystem::createWithDictionary(dict, "");
    EXPECT_EQ(p->getTexture()->width(), 4);
    EXPECT_EQ(p->getTexture()->pixelAt(1, 1), (Color4B{255, 0, 0, 255}));

    auto missing = running(ParticleSystem::create("fx/none.plist"), 10);
    EXPECT_EQ(missing->getParticleCount(), 0u);
    EXPECT_EQ(countLogged("fx/none.plist"), 1);

    dict["textureImageData"] = "!!not base64!!";
    // An absurd count from a list is capped, so it cannot demand memory for a billion particles.
    dict["maxParticles"] = 1e9;
    auto odd = ParticleSystem::createWithDictionary(dict, "");
    EXPECT_TRUE(odd->getTexture());
    EXPECT_LE(odd->getTotalParticles(), 10000);
}

TEST(ParticleDataTest, Base64AndInflate) {
    EXPECT_EQ(decodeBase64("aGVsbG8="), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    // Line breaks inside the data are skipped and missing "=" padding is accepted, but a foreign
    // character such as "$" makes the whole result empty.
    EXPECT_EQ(decodeBase64("aGVs\nbG8"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_TRUE(decodeBase64("a$b").empty());
    std::vector<uint8_t> big(100000, 'x');
    EXPECT_EQ(inflateBytes(deflated(big), 1 << 20), big);
    EXPECT_TRUE(inflateBytes(deflated(big), 1000).empty());  // over the limit
    auto cut = deflated(big);
    cut.resize(cut.size() / 2);
    // A stream cut halfway gives nothing at all, not the part that could be unpacked.
    EXPECT_TRUE(inflateBytes(cut, 1 << 20).empty());
}

}  // namespace
