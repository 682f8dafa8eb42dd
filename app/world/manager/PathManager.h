#pragma once
// Resource path functions kept in the registry (Global::pathMgr).
#include <optional>
#include <string>
#include <string_view>

class PathManager {
public:
    // "ui/" + name.
    std::string getUIPath(std::string_view name) const { return "ui/" + std::string(name); }
    // "ani/" + name.
    std::string getEffectsPath(std::string_view name) const { return "ani/" + std::string(name); }
    // No map resources in this client.
    std::optional<std::string> getMapRes(int) const { return std::nullopt; }
    // "ui/" + name.
    std::string getUIResPath(std::string_view name) const { return "ui/" + std::string(name); }
};
