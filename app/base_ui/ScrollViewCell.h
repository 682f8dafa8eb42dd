#pragma once
// The cell interface of the kit's paged list (and the carousel's cells): a node that shows one datum.
// Owners derive their own cells; the base binds nothing and has no size.
#include <optional>

#include "app/base_ui/KitDatum.h"
#include "engine/core/node.h"

namespace base_ui {

class ScrollViewCell : public engine::Node {
public:
    // Binds the datum and shows it.
    virtual void SetData(const DatumPtr& datum) {}
    // The bound datum; null when none.
    virtual DatumPtr GetData() const { return nullptr; }
    // Whether the bound datum has this id.
    virtual bool GetIsEqualsDataId(const int64::Int64& id) const { return false; }
    // Selects the cell.
    virtual void OnCellClick() {}
    // Keeps the list's visible rectangle in world coordinates.
    virtual void SetClipRect(const engine::Rect& rect) { p_cliprect = rect; }
    // The cell's own size, used by the list's irregular layout.
    virtual float GetContentWidth() const { return 0; }
    virtual float GetContentHeight() const { return 0; }
    // For the cell's own touch handling: whether a world point lies in the kept rectangle (edges
    // included); true when none is kept.
    virtual bool GetIsInClipRect(float x, float y) const;

    std::optional<engine::Rect> p_cliprect;
};

}  // namespace base_ui
