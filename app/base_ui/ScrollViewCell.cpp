/*
 * Answers whether a world point falls in the visible rectangle kept by the cell, logging each
 * query.
 */
#include "app/base_ui/ScrollViewCell.h"

#include <string>

#include "engine/base/log.h"

namespace base_ui {

bool ScrollViewCell::GetIsInClipRect(float x, float y) const {
    if (!p_cliprect) {
        engine::logDebug("ScrollViewCell:GetIsInClipRect " + std::to_string(x) + "," + std::to_string(y) +
                         " (no clip rectangle)");
        // A cell that was given no rectangle has nothing to clip it, so its touches must not be
        // refused.
        return true;
    }
    const engine::Rect& r = *p_cliprect;
    engine::logDebug("ScrollViewCell:GetIsInClipRect " + std::to_string(x) + "," + std::to_string(y) + " in " +
                     std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," +
                     std::to_string(r.size.width) + "," + std::to_string(r.size.height));
    return r.containsPoint({x, y});
}

}  // namespace base_ui
