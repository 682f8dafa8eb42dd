/*
 * Builds rows of sprites centred on a parent's origin and fits a photo to its holder. Plain and
 * grey numbers share one routine that turns the number into text and places a sprite for each
 * character; a callback passed in decides how a sprite is made. That routine returns the pitch of
 * the row, from which the plain form works out where an optional coin goes.
 */
#include "app/utils/num_node_util.h"

#include <functional>

#include "app/utils/string_util.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sprite.h"

namespace num_node_util {
namespace {

using MakeSprite = std::function<engine::SpritePtr(const std::string& frameName)>;

// x of item i (from 1) of n items of pitch w, the row centred on 0.
float centredX(int i, int n, float w) {
    // An odd row puts its middle item on 0, an even row puts 0 between two items: 3 items lie at
    // -w, 0 and w, 4 items at -1.5w, -0.5w, 0.5w and 1.5w.
    int t = n / 2;
    return n % 2 == 1 ? w * static_cast<float>(i - t - 1) : w * (static_cast<float>(i - t) - 0.5f);
}

// Draws the row and gives its pitch.
float addDigitRow(double number, engine::Node& parent, const std::string& prefix, float scale, const MakeSprite& make) {
    const std::string text = string_util::numToStr(number);
    // This "0" sprite only serves for measuring and is not added to the parent. Its width is the
    // pitch for every character, so a comma or point takes as much room as a digit.
    engine::SpritePtr measure = make(prefix + "0.png");
    const float w = measure->getContentSize().width * scale;
    const float h = measure->getContentSize().height * scale;
    const int n = static_cast<int>(text.size());
    for (int i = 1; i <= n; ++i) {
        const char c = text[static_cast<size_t>(i - 1)];
        float y = 0;
        std::string frame;
        if (c == ',') {
            frame = prefix + "space.png";
            y = -h / 2;
        } else if (c == '.') {
            frame = prefix + "point.png";
            y = -h / 2;
        } else {
            // The character itself completes the frame name, so each one that can occur in the
            // text needs a frame in the loaded sheet.
            frame = prefix + c + ".png";
        }
        engine::SpritePtr sprite = make(frame);
        sprite->setScale(scale);
        sprite->setPosition(centredX(i, n, w), y);
        parent.addChild(sprite);
    }
    return w;
}

}  // namespace

void addNumToNode(double number, engine::Node& parent, const std::string& prefix, float scale, bool coin) {
    const float w = addDigitRow(number, parent, prefix, scale, [](const std::string& frame) {
        return engine::Sprite::createWithSpriteFrameName(frame);
    });
    if (!coin) return;
    // Formatting the number again with the same function gives the character count of the row just
    // drawn.
    const auto n = static_cast<float>(string_util::numToStr(number).size());
    engine::SpritePtr icon = engine::Sprite::createWithSpriteFrameName(kCoinFrame);
    // The row ends at n * w / 2. At scale 1, 4 characters of pitch 30 end at 60, and an icon 40
    // wide is centred at 60 + 20 + 20 = 100.
    icon->setPosition(n * w / 2 + icon->getContentSize().width * scale / 2 + 20, 0);
    parent.addChild(icon);
}

void addGrayNumToNode(double number, engine::Node& parent, const std::string& prefix, float scale) {
    addDigitRow(number, parent, prefix, scale,
                [](const std::string& frame) { return engine::Sprite::createGrayscale(frame); });
}

void addStarToNode(int count, engine::Node& parent, const std::string& frameName, float scale) {
    if (count <= 0) return;
    const std::string frame = frameName + ".png";
    float w = 0;
    for (int i = 1; i <= count; ++i) {
        engine::SpritePtr star = engine::Sprite::createWithSpriteFrameName(frame);
        // The first star sets the pitch for the whole row, and must do so before its own position
        // is computed.
        if (i == 1) w = star->getContentSize().width * scale;
        star->setScale(scale);
        star->setPosition(centredX(i, count, w), 0);
        parent.addChild(star);
    }
}

void addSpriteToNode(engine::Node& holder, const std::string& fileName) {
    auto& files = engine::FileUtils::instance();
    const std::string photos = files.getWritablePath() + kPhotoFolder;
    // The check keeps repeated calls from adding the folder again.
    if (!files.hasSearchPath(photos)) files.addSearchPath(photos, true);
    engine::SpritePtr photo = engine::Sprite::create(fileName);
    holder.addChild(photo);
    const float width = photo->getContentSize().width;
    // A picture without width keeps its own scale, which avoids a division by zero.
    if (width > 0) photo->setScale(holder.getContentSize().width / width);
    photo->setAnchorPoint({0, 0});
}

}  // namespace num_node_util
