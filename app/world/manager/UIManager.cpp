/*
 * Adapts loaded layouts to the screen and draws the backdrop and numbers of card pages. The align
 * methods look up children by name and shift them by amounts derived from the frame's aspect ratio
 * or from the visible width against a 2048 design width. Such shifts add to the current position,
 * so a second run on the same layout can move it again. createBgForCard builds its pieces under
 * the layout's Node_bg and scatters ornaments through createBgElementForCard.
 */
#include "app/world/manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/Global.h"
#include "app/world/manager/SceneManager.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/ui/scroll_view.h"

namespace {

constexpr float kDesignWidth = 2048;      // CONST_CONFIG_SCREEN_WIDTH
constexpr float kBackdropWidth = 0.96f;   // CONSTSCALEBGWIDTH
constexpr float kBackdropHeight = 0.95f;  // CONSTSCALEBGHEIGHT

// An absent child is skipped without a log, so one name list can serve layouts that hold only some
// of the names.
void moveX(engine::Node& parent, std::string_view child, float dx) {
    if (auto node = parent.getChildByName(child)) node->setPositionX(node->getPositionX() + dx);
}

engine::NodePtr childOrLog(engine::Node& parent, std::string_view child, const char* operation) {
    auto node = parent.getChildByName(child);
    if (!node) engine::logWarning(std::string("UIManager:") + operation + ": no child " + std::string(child));
    return node;
}

}  // namespace

std::shared_ptr<engine::Scene> UIManager::getCurScene() {
    std::shared_ptr<engine::Scene> scene;
    if (Global::hasCurrent() && global().sceneMgr) scene = global().sceneMgr->curScene();
    if (!scene) engine::logWarning(kNoSceneLog);
    return scene;
}

engine::NodePtr UIManager::getCurSceneLayer(int tag) {
    auto scene = getCurScene();
    return scene ? scene->getChildByTag(tag) : nullptr;
}

// A frame without height gives 0, for which both step functions return 0 and nothing moves.
float UIManager::frameAspectRatio() {
    const engine::Size frame = engine::Director::instance().screen().frameSize;
    return frame.height > 0 ? frame.width / frame.height : 0;
}

float UIManager::screenWidth() { return engine::Director::instance().getVisibleSize().width; }

// A 1920x1080 frame (1.78) gives 100 and a 4:3 one (1.33) gives 0. Exactly 1.5 falls into the 30
// step because that comparison is strict.
float UIManager::topBarStep(float r) {
    if (r >= 1.7f) return 100;
    if (r > 1.5f) return 60;
    if (r >= 1.4f) return 30;
    return 0;
}

float UIManager::gameBottomStep(float r) {
    if (r > 1.5f) return 160;
    if (r >= 1.4f) return 120;
    return 0;
}

void UIManager::alignTopUI(engine::Node* csbView) const {
    if (!csbView) {
        engine::logWarning(kNoLayoutLog);
        return;
    }
    const float d = topBarStep(frameAspectRatio());
    if (d == 0) return;
    // A group's place in the list multiplies the step: with a step of 100, Image_goldenbg moves
    // 100 left, the second group 200 and Button_wifi 300.
    const std::vector<std::vector<std::string_view>> left = {
        {"Image_goldenbg"}, {"Image_facebookbg", "Button_lobby"}, {"Button_wifi"}};
    const std::vector<std::vector<std::string_view>> right = {{"Image_lvBg"}, {"Button_goldegg"}, {"Button_option"}};
    for (std::size_t k = 1; k <= left.size(); ++k)
        for (std::string_view name : left[k - 1]) moveX(*csbView, name, -d * static_cast<float>(k));
    for (std::size_t k = 1; k <= right.size(); ++k)
        for (std::string_view name : right[k - 1]) moveX(*csbView, name, d * static_cast<float>(k));
}

void UIManager::alignGameWndBottomUI(engine::Node* csbView) const {
    if (!csbView) {
        engine::logWarning(kNoLayoutLog);
        return;
    }
    const float d = gameBottomStep(frameAspectRatio());
    if (d == 0) return;
    moveX(*csbView, "Node_left", -d);
    moveX(*csbView, "Node_right", d);
}

void UIManager::alignCardUI(engine::Node* csbView) const {
    if (!csbView) {
        engine::logWarning(kNoLayoutLog);
        return;
    }
    const float width = screenWidth();
    // At a visible width of 2436 delta is 388, so the two buttons move 97 and the help images 388;
    // a narrower screen makes it negative and moves them left.
    const float delta = width - kDesignWidth;
    moveX(*csbView, "Button_close", delta / 4);
    moveX(*csbView, "Button_return", delta / 4);
    if (auto title = csbView->getChildByName("titleBg")) title->setPositionX(width / 2);
    moveX(*csbView, "Image_help", delta);
    moveX(*csbView, "Image_help1", delta);
}

void UIManager::alignGameHallContentUI(engine::Node* csbView) const {
    if (!csbView) {
        engine::logWarning(kNoLayoutLog);
        return;
    }
    const float width = screenWidth();
    auto change = childOrLog(*csbView, "Button_Change", "alignGameHallContentUI");
    auto content = childOrLog(*csbView, "Node_Content", "alignGameHallContentUI");
    auto list = std::dynamic_pointer_cast<engine::ui::ScrollView>(
        childOrLog(*csbView, "ScrollView_GameList", "alignGameHallContentUI"));
    // The parts are checked before the first move, so a layout lacking one stays wholly unshifted.
    // A list child of another type counts as missing, because the cast gives null.
    if (!change || !content || !list) return;
    auto ads = childOrLog(*content, "Panel_ads", "alignGameHallContentUI");
    if (!ads) return;

    // Each position feeds the next: at width 2436 the button moves 194 left; if it then stands at
    // 106 and is 200 wide, the content goes to 246, and a 500-wide ads panel puts the list at 786.
    change->setPositionX(change->getPositionX() + (kDesignWidth - width) / 2);
    const float x1 = change->getPositionX();
    content->setPositionX(x1 + 40 + change->getContentSize().width / 2);
    const float x2 = content->getPositionX() + 40 + ads->getContentSize().width;
    list->setPositionX(x2);
    // The inner container is widened to reach the screen's right edge but never shrunk: in that
    // example it becomes at least 2436 - 786 = 1650 wide.
    if (list->getInnerContainerSize().width < width - x2)
        list->setInnerContainerSize({width - x2, list->getContentSize().height});
}

void UIManager::createBgElementForCard(engine::Size winSize, engine::Node& spriteMask, int type) const {
    const std::vector<std::string> frames =
        type == 1 ? std::vector<std::string>{"cardTheCom_elemtCircle.png", "cardTheCom_elemtp.png"}
                  : std::vector<std::string>{"cardTheCom_musicF.png", "cardTheCom_start2.png", "cardTheCom_start3d.png",
                                             "cardTheCom_startK.png"};
    // The client's one random source is reseeded from the last six digits of the time, reversed.
    std::string digits = std::to_string(engine::clock().nowSeconds());
    // For 1700000123 the digits become 3210000071 and the seed 321000. The fastest-changing digit
    // ends up first, so consecutive seconds give widely different seeds.
    std::reverse(digits.begin(), digits.end());
    engine::seedRandom(std::stoull(digits.substr(0, 6)));

    engine::Random& random = engine::random();
    const int count = random.nextInt(1, 8);
    for (int i = 0; i < count; ++i) {
        const std::string& frame = frames[static_cast<std::size_t>(random.nextInt(0, int(frames.size()) - 1))];
        const int x = random.nextInt(200, static_cast<int>(winSize.width) - 200);
        const int y = random.nextInt(200, static_cast<int>(winSize.height) - 200);
        auto sprite = engine::Sprite::createWithSpriteFrameName(frame);
        sprite->setPosition(static_cast<float>(x), static_cast<float>(y));
        spriteMask.addChild(sprite, 9999);
    }
}

engine::NodePtr UIManager::createBgForCard(engine::Node& csbView, engine::Node& parent, const std::string& homebg,
                                           int type) const {
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    // This black layer is added before the Node_bg check, so it stays in the parent even when the
    // method returns null.
    parent.addChild(engine::ColorLayer::create({0, 0, 0, 255}, screen.width, screen.height), 0);

    auto nodeBg = csbView.getChildByName("Node_bg");
    if (!nodeBg) {
        engine::logWarning("UIManager:createBgForCard: the layout has no Node_bg");
        return nullptr;
    }
    const engine::Size page{kBackdropWidth * screen.width, kBackdropHeight * screen.height};

    auto right = engine::NineSliceSprite::createWithSpriteFrameName(homebg);
    right->setPreferredSize(page);
    right->setScaleX(1.022f);
    right->setAnchorPoint({0, 0});
    right->setPosition(-250, 0);
    nodeBg->addChild(right, 1);
    createBgElementForCard(page, *right, type);

    auto left = engine::NineSliceSprite::createWithSpriteFrameName(homebg);
    left->setPreferredSize({4 * (screen.width - page.width), page.height});
    left->setAnchorPoint({0, 0});
    // The left anchor puts this piece's right edge at -210, 40 units over the page that starts at
    // -250, so the two overlap at the seam.
    left->setPosition(-left->getContentSize().width - 210, 0);
    nodeBg->addChild(left, 1);

    for (int i = 0; i < 4; ++i) {
        auto ring = engine::Sprite::createWithSpriteFrameName("cardTheCom_leftbg.png");
        const engine::Size ringSize = ring->getContentSize();
        ring->setAnchorPoint({0, 0});
        const float step = ringSize.height + 80;
        // Rings hang down from 80% of the page height: with a page 1400 high and rings 100 high
        // the step is 180, so their bottoms lie at 940, 760, 580 and 400.
        ring->setPosition(-ringSize.width / 3 - 230, 0.8f * page.height - step * static_cast<float>(i + 1));
        nodeBg->addChild(ring, 2);
    }

    auto strip = engine::Sprite::createWithSpriteFrameName("cardTheCom_TopBg.png");
    strip->setScaleX(kBackdropWidth * 1.365f);
    strip->setAnchorPoint({0, 0});
    strip->setPosition(screen.width - strip->getContentSize().width - 945, kBackdropWidth * page.height);
    nodeBg->addChild(strip, 0);
    return nodeBg;
}

void UIManager::showNum(double num, engine::Node& parent, float x, float y, float nscale) const {
    const double whole = std::trunc(num);
    // A value such as -0.5 truncates to negative zero, which passes this test and is drawn as 0.
    if (!(whole >= 0)) return;  // negative (or not a number): nothing is drawn
    std::vector<int> digits;    // least significant first
    // The exit is tested after the push, so 0 still yields one digit and digits.size() - 1 below
    // cannot wrap.
    for (auto value = static_cast<unsigned long long>(whole);;) {
        digits.push_back(static_cast<int>(value % 10));
        value /= 10;
        if (value == 0) break;
    }
    auto number = engine::Node::create();
    float previousCentre = 0;
    bool previousWasSeparator = false;
    std::size_t nextDigit = 0;
    // One separator for each group of three that still has a digit to its left: 1234567 gives 9
    // glyphs, 123 gives 3 with no separator.
    const std::size_t glyphs = digits.size() + (digits.size() - 1) / 3;
    for (std::size_t i = 1; i <= glyphs; ++i) {
        const bool separator = i % 4 == 0;
        const std::string frame =
            "number_card_" + (separator ? std::string("space") : std::to_string(digits[nextDigit++])) + ".png";
        auto glyph = engine::Sprite::createWithSpriteFrameName(frame);
        glyph->setAnchorPoint({0.5f, 0.5f});
        const engine::Size size = glyph->getContentSize();
        // Glyphs are laid from right to left, the first with its right edge at the node's origin.
        // With digits 40 wide and separators 20 wide the centres are -20, -70, -120, -160, -182.
        float centre;
        if (i == 1)
            centre = -size.width / 2;
        else if (separator)
            centre = previousCentre - (size.width + 20);
        else if (previousWasSeparator)
            centre = previousCentre - (size.width - 18);
        else
            centre = previousCentre - (size.width + 10);
        glyph->setPosition(centre, size.height / 2);
        number->addChild(glyph);
        previousCentre = centre;
        previousWasSeparator = separator;
    }
    const float width = screenWidth();
    // The origin is the number's right end, so longer numbers grow to the left; at a visible width
    // of 2048 it lies at 81.92 + x.
    number->setPosition(width - kBackdropWidth * width + x, y);
    number->setScale(nscale);
    parent.addChild(number, 9999);
}
