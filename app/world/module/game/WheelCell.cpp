/*
 * Scrolls one reel column in an endless chain of steps: step moves the whole group down by one
 * cell, and onStepEnd then lets recycle swap the lowest cell for a new one on top and starts the
 * next step. stopSpin only records the result; the chain picks it up at its next step end, feeds
 * in the three symbols and hands over to land. While the group sinks, the cells' own positions
 * climb by the same amount, until layOut sets both back.
 */
#include "app/world/module/game/WheelCell.h"

#include <algorithm>

#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/utils/common_util.h"
#include "app/utils/userdata_util.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/clock.h"
#include "engine/skeleton/skeleton_animation.h"

std::shared_ptr<WheelCell> WheelCell::create(std::vector<engine::SpritePtr> sprites, std::vector<int> symbols,
                                             float width, float height, int machineId) {
    auto column = engine::Node::create<WheelCell>(std::move(symbols), width, height, machineId);
    column->build(std::move(sprites));
    return column;
}

engine::ClippingNodePtr WheelCell::createReelWindow(const engine::Rect& gameMap) {
    return engine::ClippingNode::create(gameMap);
}

std::array<std::string, 2> WheelCell::skeletonFiles(int machineId) {
    const std::string id = std::to_string(machineId <= 1004 ? machineId : 1001);
    return {"spine/" + id + "icon.json", "spine/" + id + "icon.atlas"};
}

// numIcons is read from FRUIT_CODES, not from the moved parameter, which works because FRUIT_CODES
// is declared first in the class and so is initialised first.
WheelCell::WheelCell(std::vector<int> symbols, float width, float height, int machineId)
    : FRUIT_CODES(std::move(symbols)),
      numIcons(static_cast<int>(FRUIT_CODES.size())),
      icon_width(width),
      icon_height(height) {
    const auto files = skeletonFiles(machineId);
    skeleton_ = engine::SkeletonDataCache::instance().get(files[0], files[1]);
}

// Without symbols group stays null, and startSpin tests numIcons for that reason. The sprite list
// is brought to exactly four: extra ones are dropped and missing ones are replaced by new sprites.
void WheelCell::build(std::vector<engine::SpritePtr> sprites) {
    if (numIcons == 0) return;
    group = engine::Node::create();
    addChild(group);
    sprites.resize(ICONS_ROW + 1);
    for (auto& sprite : sprites) {
        cells_.push_back(makeCell(sprite ? sprite : engine::Sprite::create(), randomPosition()));
        group->addChild(cells_.back());
    }
    layOut();
}

// Each cell carries a picture and a hidden skeleton, found again by their tags. When the machine's
// skeleton data was not loaded, the skeleton is created from the files of 1001.
engine::NodePtr WheelCell::makeCell(engine::SpritePtr sprite, int position) {
    auto cell = engine::Node::create();
    sprite->setSpriteFrame(frameOf(position));
    sprite->setTag(kSpriteTag);
    cell->addChild(sprite);
    auto skeleton = skeleton_ ? engine::SkeletonAnimation::createWithData(skeleton_)
                              : engine::SkeletonAnimation::create(skeletonFiles(1001)[0], skeletonFiles(1001)[1]);
    skeleton->setTag(kSkeletonTag);
    skeleton->setVisible(false);
    cell->addChild(skeleton);
    return cell;
}

int WheelCell::randomPosition() const { return engine::random().nextInt(1, std::max(1, numIcons)); }

// Frames are named by place in the list, not by symbol id: in a list 7, 3, 9 the symbol 3 gives 2
// and so "theme_sprite2.png".
int WheelCell::positionOf(int symbol) const {
    auto it = std::find(FRUIT_CODES.begin(), FRUIT_CODES.end(), symbol);
    if (it == FRUIT_CODES.end()) return randomPosition();
    return static_cast<int>(it - FRUIT_CODES.begin()) + 1;
}

// With cells 100 high, the four stand at -285, -185, -85 and 15 from the lowest up.
void WheelCell::layOut() {
    group->setPosition(0, 0);
    for (std::size_t i = 0; i < cells_.size(); ++i)
        cells_[i]->setPosition(0, ICON_BORDER_SPACE / 2 - static_cast<float>(ICONS_ROW - i) * icon_height);
}

void WheelCell::startSpin() {
    if (numIcons == 0 || spinning_) return;
    spinning_ = true;
    step();
}

// Starts no movement itself, so the landing and the callback come only from a column that is
// scrolling.
void WheelCell::stopSpin(std::array<int, 3> stopResult, std::function<void()> done) {
    result = stopResult;
    callback = std::move(done);
    stopping_ = true;
    stopCount = 1;
}

// moveTime_ is a speed in steps per second: the first step takes 1/3 s, the next 1/8 s, and from
// the third on 1/12 s, where recycle caps it.
void WheelCell::step() {
    group->runAction(engine::Sequence::create({engine::MoveBy::create(1.0f / moveTime_, {0, -icon_height}),
                                               engine::CallFunc::create([this] { onStepEnd(); })}));
}

void WheelCell::onStepEnd() {
    if (!stopping_ || stopCount <= ICONS_ROW) {
        recycle();
        step();
        return;
    }
    stopCount = 1;
    // Cleared before the last recycle, so that one draws a random cell for the hidden place and
    // pushes the three result cells down into the visible rows. The speed is reset after it
    // because recycle raises it.
    stopping_ = false;
    recycle();
    moveTime_ = MOVE_TIME_MIN;
    land();
}

void WheelCell::recycle() {
    engine::NodePtr lowest = cells_.front();
    cells_.erase(cells_.begin());
    const float top = cells_.back()->getPositionY();
    lowest->removeFromParent();
    int position = randomPosition();
    if (stopping_) {
        // stopCount 1, 2, 3 picks result[2], result[1], result[0].
        position = positionOf(result[ICONS_ROW - stopCount]);  // bottom row first, top row last
        ++stopCount;
    }
    // A new cell is built instead of reusing the old one, so a symbol hidden by setAnim does not
    // return without its picture.
    auto cell = makeCell(engine::Sprite::create(), position);
    cell->setPosition(0, top + icon_height);
    group->addChild(cell);
    cells_.push_back(cell);
    moveTime_ = std::clamp(moveTime_ + MOVE_TIME_GAIN, MOVE_TIME_MIN, MOVE_TIME_MAX);
}

void WheelCell::land() {
    common_util::appPlaySound(REEL_SOUND, false, userdata_util::get_bool(setting_key::Sounds_ON_OFF, true));
    const float bounce = icon_height / 6;
    group->runAction(
        engine::Sequence::create({engine::MoveBy::create(1.0f / 6, {0, -bounce}),
                                  engine::MoveBy::create(1.0f / 6, {0, bounce}), engine::CallFunc::create([this] {
                                      spinning_ = false;
                                      // The callback is moved out and the member cleared before
                                      // the call, so a stopSpin made from inside it can store a
                                      // new callback that is not wiped afterwards.
                                      auto done = std::move(callback);
                                      callback = nullptr;
                                      if (done) done();
                                      // The group's drop and the cells' climb cancel out, so this
                                      // reset moves nothing on screen and keeps the offsets from
                                      // growing spin after spin.
                                      layOut();
                                  })}));
}

engine::NodePtr WheelCell::visibleCell(int pos) const {
    if (pos < 1 || pos > ICONS_ROW || cells_.size() < ICONS_ROW) return nullptr;
    return cells_[static_cast<std::size_t>(ICONS_ROW - pos)];  // row 1 is the third lowest
}

// n is a place in the machine's list, as frameOf expects, not a symbol id.
void WheelCell::setSprite(int pos, int n) {
    auto cell = visibleCell(pos);
    if (!cell) return;
    if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(cell->getChildByTag(kSpriteTag)))
        sprite->setSpriteFrame(frameOf(n));
}

void WheelCell::setAnim(int pos, const std::string& name, float timeScale) {
    auto cell = visibleCell(pos);
    if (!cell) return;
    auto sprite = cell->getChildByTag(kSpriteTag);
    auto skeleton = std::dynamic_pointer_cast<engine::SkeletonAnimation>(cell->getChildByTag(kSkeletonTag));
    if (!sprite || !skeleton) return;
    sprite->setVisible(false);
    skeleton->setVisible(true);
    skeleton->setTimeScale(timeScale);
    skeleton->setAnimation(0, name, false);
}

std::string WheelCell::cellFrame(const engine::NodePtr& cell) {
    auto sprite = cell ? std::dynamic_pointer_cast<engine::Sprite>(cell->getChildByTag(kSpriteTag)) : nullptr;
    return sprite ? sprite->spriteFrameName() : std::string();
}
