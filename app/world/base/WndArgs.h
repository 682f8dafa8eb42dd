#pragma once
// What travels with a window name: the open and close arguments, passed through the window manager
// unchanged and in order, and the result function of a window that hands a result back.
#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/log.h"

using WndArgs = std::vector<std::any>;

// A result window's opener gets the window's name and its result; a window with nothing to report
// calls it with no name and no result, which the receiver takes as a close without a result.
using WndResultFunc = std::function<void(std::optional<std::string_view> wndName, const std::any& result)>;

// The argument at `index` when it holds a T; null (with a log line naming `what`) when it is missing
// or of another type.
template <class T>
const T* wndArg(const WndArgs& args, std::size_t index, std::string_view what) {
    if (index >= args.size() || !args[index].has_value()) return nullptr;
    const T* value = std::any_cast<T>(&args[index]);
    if (!value)
        engine::logWarning(std::string(what) + ": argument " + std::to_string(index + 1) + " has an unexpected type");
    return value;
}
