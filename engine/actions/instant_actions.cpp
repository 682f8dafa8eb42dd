#include "engine/actions/instant_actions.h"

#include "engine/base/error_boundary.h"
#include "engine/core/node.h"

namespace engine {

void Show::update(float) {
    if (target_) target_->setVisible(true);
}
FiniteActionPtr Show::reverse() const { return Hide::create(); }

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

void RemoveSelf::update(float) {
    // The node may be gone when this returns; nothing of it is touched afterwards.
    if (target_) target_->removeFromParent(cleanup_);
}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

void CallFunc::update(float) {
    if (function_) guardCall("action callback", function_);
}

}  // namespace engine
