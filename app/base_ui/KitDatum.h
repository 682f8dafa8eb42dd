#pragma once
// What the kit's list and carousel hold: shared records that the owner defines, kept in the owner's
// own vector (the widgets hold a handle to it, so adding and removing changes the owner's list).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/utils/int64.h"

namespace base_ui {

// Attribute keys a datum answers through get().
enum class AttrKey { ID };

// The base of every datum of the kit's widgets.
struct KitDatum {
    virtual ~KitDatum() = default;
    // The attribute under `key`; the base has none.
    virtual std::optional<int64::Int64> get(AttrKey key) const { return std::nullopt; }
    // When set, the list's lookup matches an entry for which it answers true; else only this object.
    std::function<bool(const KitDatum& entry)> Equals;
};

using DatumPtr = std::shared_ptr<KitDatum>;
using DataList = std::vector<DatumPtr>;
using DataListPtr = std::shared_ptr<DataList>;

}  // namespace base_ui
