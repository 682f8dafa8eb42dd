/*
 * Spins one reel by sliding a strip of two cells down a cell at a time. step moves the strip and
 * calls stepDone, which recycles the cell that left the view and starts the next step, so the
 * chain keeps itself going until a requested face rests in view. stopSpin only leaves a request
 * for that chain to carry out.
 */
#include "app/world/module/activity/TreasureWheel.h"

#include <algorithm>
#include <random>
#include <string>

#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/render/sprite.h"

namespace {

int drawUniform(const std::vector<int>& faces) {
    static std::mt19937 random{std::random_device{}()};
    return faces[std::uniform_int_distribution<std::size_t>(0, faces.size() - 1)(random)];
}

}  // namespace

TreasureWheel::TreasureWheel(std::array<std::shared_ptr<engine::Sprite>, 2> cells, std::vector<int> faces,
                             DrawFace draw)
    : cells_(std::move(cells)), faceList_(std::move(faces)), draw_(draw ? std::move(draw) : DrawFace(drawUniform)) {
    if (faceList_.empty()) faceList_ = {0};
}

void TreasureWheel::init() {
    strip_ = engine::Node::create();
    addChild(strip_);
    // The lower cell is in view at the strip's origin, the upper one directly above it.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i]) cells_[i] = engine::Sprite::create();
        cells_[i]->setAnchorPoint({0.5f, 0.0f});
        cells_[i]->setPosition(0, static_cast<float>(i) * kCellHeight);
        strip_->addChild(cells_[i]);
        setFace(i, 0);
    }
}

void TreasureWheel::setFace(std::size_t cell, int face) {
    faces_[cell] = face;
    cells_[cell]->setSpriteFrame("number_mach_" + std::to_string(face) + ".png");
}

void TreasureWheel::startSpin() {
    // A second chain of steps on the same strip must not start while one is running.
    if (spinning_) return;
    speed_ = kSlowest;
    stopRequested_ = false;
    stopCount_ = 1;
    spinning_ = true;
    step();
}

void TreasureWheel::stopSpin(int face) {
    stopCount_ = 1;
    stopRequested_ = true;
    restingFace_ = face;
}

void TreasureWheel::step() {
    strip_->runAction(
        engine::Sequence::create({engine::MoveBy::create(1.0f / static_cast<float>(speed_), {0, -kCellHeight}),
                                  engine::CallFunc::create([this] { stepDone(); })}));
}

void TreasureWheel::recycle() {
    // The cell that has just left the view goes directly above the one now in view.
    std::swap(cells_[0], cells_[1]);
    std::swap(faces_[0], faces_[1]);
    // The strip never moves back up, so the cells climb instead, one kCellHeight per step.
    cells_[1]->setPositionY(cells_[0]->getPositionY() + kCellHeight);
    int face = 0;
    if (stopRequested_) {
        face = restingFace_;
        ++stopCount_;
    } else {
        face = draw_(faceList_);
    }
    setFace(1, face);
    speed_ = std::clamp(speed_ + kGain, kSlowest, kTop);
}

void TreasureWheel::stepDone() {
    // After stopSpin the next finished step places the resting face above the view; the one after
    // it has brought that face into view and ends the spin.
    if (!stopRequested_ || stopCount_ == 1) {
        recycle();
        step();
        return;
    }
    // Cleared before the last recycle, so the hidden cell gets a drawn face while the resting one
    // moves from cells_[1] to cells_[0].
    stopCount_ = 1;
    stopRequested_ = false;
    recycle();
    speed_ = kSlowest;
    spinning_ = false;
}
