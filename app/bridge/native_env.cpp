/*
 * Reads environment values through a replaceable lookup held in one static slot, falling back to
 * the process environment while that slot is empty.
 */
#include "app/bridge/native_env.h"

#include <cstdlib>
#include <utility>

namespace native_env {
namespace {

Lookup& installed() {
    static Lookup lookup;
    return lookup;
}

}  // namespace

std::optional<std::string> get(const std::string& name) {
    // An installed lookup is the only source: when it finds nothing, the process environment is
    // not asked.
    if (const Lookup& lookup = installed()) return lookup(name);
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty gives an empty text, not nothing.
    if (!value) return std::nullopt;
    return std::string(value);
}

Lookup setLookup(Lookup lookup) {
    Lookup previous = std::move(installed());
    installed() = std::move(lookup);
    return previous;
}

}  // namespace native_env
