#pragma once
// Loads a UI layout file of our own JSON format (see docs/layout-format.md) into a node tree.
// A layout sits at exactly the path the client names ("ui/common/setting.csb" ...), found through
// the search paths, so a patch or a theme package replaces it like any other file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "engine/ui/timeline.h"

namespace engine::ui {

struct LoadedLayout {
    NodePtr root;                        // null when the file is missing or malformed
    std::shared_ptr<Timeline> timeline;  // the layout's clips, bound to this tree
    explicit operator bool() const { return root != nullptr; }
};

// What a node type's factory receives: the node's JSON, and a place to report problems.
struct NodeSpec {
    const nlohmann::json& json;
    const std::string& source;  // the layout's path, for log lines
};

class LayoutLoader {
public:
    using Factory = std::function<NodePtr(const NodeSpec&)>;

    static LayoutLoader& instance();

    // Loads through the search paths; a missing or malformed file is logged and gives no root. A file
    // is read and parsed once while it stays unchanged (same size and modification time); the parsed
    // files are dropped with the director's cached data at a soft restart.
    LoadedLayout load(const std::string& path);
    void purgeDocuments() { documents_.clear(); }
    size_t cachedDocumentCount() const { return documents_.size(); }
    // Builds from JSON already in memory.
    LoadedLayout loadFromJson(const nlohmann::json& doc, const std::string& source);
    // The layout file's JSON through the search paths, for building many copies with loadFromJson
    // (the rows of a list) without reading the file again; none when missing or not JSON (logged).
    static std::optional<nlohmann::json> readDocument(const std::string& path);

    // Node types: "Node" and "Layer" are built in; the drawing and widget layers add the rest.
    void registerType(const std::string& type, Factory factory);
    bool hasType(const std::string& type) const { return factories_.count(type) != 0; }
    std::vector<std::string> typeNames() const;

    // Applies the properties every node shares (name, tag, position, size, anchor, scale, rotation,
    // visibility, opacity, colour, stacking order).
    static void applyCommon(Node& node, const nlohmann::json& json);

private:
    // readDocument for a path already resolved to `full` (empty when not found).
    static std::optional<nlohmann::json> parseDocument(const std::string& path, const std::string& full);
    LayoutLoader();
    NodePtr build(const nlohmann::json& json, const std::string& source, int depth);

    std::map<std::string, Factory> factories_;
    struct Document {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const nlohmann::json> json;
    };
    std::map<std::string, Document> documents_;  // by full path
};

// Problems the layout check reports for one file: unknown node types, frames or pictures that do
// not exist, malformed values. `frameExists` and `fileExists` answer for names in the file.
struct LayoutProblem {
    std::string path;  // node path inside the layout
    std::string message;
};
std::vector<LayoutProblem> checkLayout(const nlohmann::json& doc, const std::set<std::string>& knownTypes,
                                       const std::function<bool(const std::string&)>& frameExists,
                                       const std::function<bool(const std::string&)>& fileExists);

// JSON helpers shared by the node factories.
Vec2 jsonVec2(const nlohmann::json& j, const char* key, Vec2 fallback);
Size jsonSize(const nlohmann::json& j, const char* key, Size fallback);
Color3B jsonColor(const nlohmann::json& j, const char* key, Color3B fallback);

}  // namespace engine::ui
