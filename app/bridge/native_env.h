#pragma once
// The environment values of the desktop build, read through one replaceable lookup (tests give their
// own instead of changing the process's environment).
#include <functional>
#include <optional>
#include <string>

namespace native_env {

using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> get(const std::string& name);
// Installs a lookup (an empty one restores the process environment) and gives the previous one.
Lookup setLookup(Lookup lookup);

}  // namespace native_env
