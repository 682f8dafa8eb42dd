/*
 * Builds node trees from layout JSON and can check such a document without building it. load
 * resolves the path, reuses the parsed document while the file's size and time are unchanged, and
 * passes it to loadFromJson, which has build create the nodes and then ties a timeline to the
 * root. build picks a factory by type name, applies the members common to nodes and recurses into
 * the children. Faults in a node are mostly logged and worked around, so one bad node does not
 * cost the whole layout. checkLayout walks the same structure but collects its findings in a list.
 */
#include "engine/ui/layout_loader.h"

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/platform/file_utils.h"

namespace engine::ui {
namespace {

constexpr int kMaxDepth = 64;  // a deeper tree is a broken file, not a layout

bool isNumberPair(const nlohmann::json& v) {
    return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
}

}  // namespace

// Anything but an array of exactly two numbers gives the fallback whole; a half-good pair is not
// mixed with it.
Vec2 jsonVec2(const nlohmann::json& j, const char* key, Vec2 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !isNumberPair(*it)) return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// Width and height travel as x and y, so a size follows the same rules as any other pair.
Size jsonSize(const nlohmann::json& j, const char* key, Size fallback) {
    Vec2 v = jsonVec2(j, key, {fallback.width, fallback.height});
    return {v.x, v.y};
}

// Needs at least three entries and ignores further ones. Each channel is clamped by itself, and
// one that is not a number becomes 255: [300, -5, "a"] gives 255, 0, 255.
Color3B jsonColor(const nlohmann::json& j, const char* key, Color3B fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() < 3) return fallback;
    auto channel = [&](size_t i) {
        const auto& c = (*it)[i];
        return c.is_number() ? static_cast<uint8_t>(std::clamp(c.get<int>(), 0, 255)) : uint8_t{255};
    };
    return {channel(0), channel(1), channel(2)};
}

LayoutLoader& LayoutLoader::instance() {
    static LayoutLoader loader;
    return loader;
}

void registerStandardTypes(LayoutLoader& loader);  // widget_types.cpp

LayoutLoader::LayoutLoader() {
    // A patched layout must be read again after a soft restart.
    Director::instance().addPurgeHook([this] { purgeDocuments(); });
    registerType("Node", [](const NodeSpec&) { return Node::create(); });
    registerType("Layer", [](const NodeSpec&) { return std::static_pointer_cast<Node>(Node::create<Layer>()); });
    // Handed over as a reference because the constructor is still running: a call to instance()
    // from in there would enter the static's initialization a second time.
    registerStandardTypes(*this);
}

// A type registered again replaces the earlier factory, so a standard type can be overridden.
// Nodes already built are unaffected.
void LayoutLoader::registerType(const std::string& type, Factory factory) { factories_[type] = std::move(factory); }

std::vector<std::string> LayoutLoader::typeNames() const {
    std::vector<std::string> names;
    for (auto& [name, f] : factories_) names.push_back(name);
    return names;
}

// Runs after the factory, so these members win over what the factory set. A member that is absent
// or of the wrong kind leaves the node's present value, which is why the getters serve as
// fallbacks.
void LayoutLoader::applyCommon(Node& node, const nlohmann::json& json) {
    if (auto it = json.find("name"); it != json.end() && it->is_string()) node.setName(it->get<std::string>());
    if (auto it = json.find("tag"); it != json.end() && it->is_number_integer()) node.setTag(it->get<int>());
    // Guarded, unlike position and anchor, so a node whose layout gives no size gets no
    // setContentSize call at all.
    if (json.contains("size")) node.setContentSize(jsonSize(json, "size", node.getContentSize()));
    node.setPosition(jsonVec2(json, "position", node.getPosition()));
    node.setAnchorPoint(jsonVec2(json, "anchor", node.getAnchorPoint()));
    // One number scales both axes alike; a pair gives x and y separately.
    if (auto it = json.find("scale"); it != json.end()) {
        if (it->is_number())
            node.setScale(it->get<float>());
        else if (isNumberPair(*it))
            node.setScale((*it)[0].get<float>(), (*it)[1].get<float>());
    }
    if (auto it = json.find("rotation"); it != json.end() && it->is_number()) node.setRotation(it->get<float>());
    if (auto it = json.find("visible"); it != json.end() && it->is_boolean()) node.setVisible(it->get<bool>());
    if (auto it = json.find("opacity"); it != json.end() && it->is_number())
        node.setOpacity(static_cast<uint8_t>(std::clamp(it->get<int>(), 0, 255)));
    if (json.contains("color")) node.setColor(jsonColor(json, "color", node.getColor()));
    if (auto it = json.find("zOrder"); it != json.end() && it->is_number_integer()) node.setLocalZOrder(it->get<int>());
}

// Returns null only for a value that is not an object or lies too deep; the parent then goes on
// with its other children. source serves the log lines and is passed to the factory.
NodePtr LayoutLoader::build(const nlohmann::json& json, const std::string& source, int depth) {
    if (!json.is_object()) {
        logWarning("layout " + source + ": a node is not an object; skipped");
        return nullptr;
    }
    // The root is at depth 0, so a node at depth 64 is still built and one at 65 is dropped with
    // everything below it.
    if (depth > kMaxDepth) {
        logWarning("layout " + source + ": nodes nested deeper than " + std::to_string(kMaxDepth) + "; cut off");
        return nullptr;
    }
    std::string type = json.value("type", "Node");
    auto it = factories_.find(type);
    NodePtr node;
    if (it == factories_.end()) {
        logWarning("layout " + source + ": unknown node type '" + type + "' for '" + json.value("name", "") +
                   "'; built as a plain node");
        // A plain node keeps the place, name and children of the unknown one, so the rest of the
        // tree still appears where it belongs.
        node = Node::create();
    } else {
        node = it->second(NodeSpec{json, source});
        // A factory may decline by returning null. The steps below need a node, so a plain one
        // stands in.
        if (!node) node = Node::create();
    }
    applyCommon(*node, json);
    if (auto children = json.find("children"); children != json.end() && children->is_array()) {
        // Each child is complete, with its own children, before it is attached. It goes under
        // contentParent(), which a node type may point at something other than itself, and its z
        // order was already set by applyCommon in its own build.
        for (auto& childJson : *children)
            if (auto child = build(childJson, source, depth + 1))
                node->contentParent().addChild(child, child->getLocalZOrder());
    }
    return node;
}

// source is more than a label: it is the key of the timeline cache, so different documents must
// not be passed under the same one.
LoadedLayout LayoutLoader::loadFromJson(const nlohmann::json& doc, const std::string& source) {
    LoadedLayout out;
    if (!doc.is_object() || !doc.contains("root")) {
        logWarning("layout " + source + ": no \"root\" node");
        return out;
    }
    out.root = build(doc["root"], source, 0);
    if (!out.root) return out;
    // Clips are parsed once per source and shared. The Timeline made from them is new for every
    // call, because it belongs to this one root, which must therefore be built first.
    auto data = TimelineCache::instance().find(source);
    if (!data) {
        data = TimelineData::fromJson(doc.value("timelines", nlohmann::json()), source);
        TimelineCache::instance().add(source, data);
    }
    out.timeline = std::make_shared<Timeline>(data, out.root->handle());
    return out;
}

// Reads the file on each call and neither uses nor fills documents_.
std::optional<nlohmann::json> LayoutLoader::readDocument(const std::string& path) {
    return parseDocument(path, FileUtils::instance().fullPathForFilename(path));
}

// path is what the log lines show and full is what gets read. An empty full means the name was not
// resolved and counts as a missing file.
std::optional<nlohmann::json> LayoutLoader::parseDocument(const std::string& path, const std::string& full) {
    auto& files = FileUtils::instance();
    if (full.empty() || !files.isFileExist(full)) {
        logWarning("layout " + path + ": file not found");
        return std::nullopt;
    }
    auto doc = nlohmann::json::parse(files.getStringFromFile(full), nullptr, false);
    if (doc.is_discarded()) {
        logWarning("layout " + path + ": not valid JSON");
        return std::nullopt;
    }
    return doc;
}

LoadedLayout LayoutLoader::load(const std::string& path) {
    auto& files = FileUtils::instance();
    std::string full = files.fullPathForFilename(path);
    // A window that makes one row per entry loads the same file thousands of times.
    std::error_code sizeError, timeError;
    const std::uintmax_t size = full.empty() ? 0 : std::filesystem::file_size(full, sizeError);
    const auto modified = full.empty() ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(full, timeError);
    // Without both size and time a change could not be noticed, so such a file is parsed on every
    // load and not remembered.
    const bool stamped = !full.empty() && !sizeError && !timeError;
    // Both must match: an edit that keeps the length shows in the time, and one that keeps the
    // time usually shows in the size. Only the parsed document is reused; the nodes are built
    // anew.
    if (auto it = documents_.find(full);
        stamped && it != documents_.end() && it->second.size == size && it->second.modified == modified)
        return loadFromJson(*it->second.json, path);

    auto doc = parseDocument(path, full);
    if (!doc) {
        // Lets go of the document remembered from before the file vanished or broke.
        documents_.erase(full);
        return {};
    }
    if (!stamped) return loadFromJson(*doc, path);
    // parsed keeps a share of its own, so the build below does not depend on the entry staying in
    // documents_.
    auto parsed = std::make_shared<const nlohmann::json>(std::move(*doc));
    documents_[full] = {size, modified, parsed};
    return loadFromJson(*parsed, path);
}

// ---------------------------------------------------------------- check

namespace {
// Goes on after most findings, so one node can add several. path is made of node names joined by
// slashes, as in "root/panel/?", where "?" stands for a child without a name.
void checkNode(const nlohmann::json& node, const std::string& path, const std::set<std::string>& knownTypes,
               const std::function<bool(const std::string&)>& frameExists,
               const std::function<bool(const std::string&)>& fileExists, std::vector<LayoutProblem>& out) {
    if (!node.is_object()) {
        out.push_back({path, "node is not an object"});
        return;
    }
    std::string type = node.value("type", "Node");
    if (!knownTypes.count(type)) out.push_back({path, "unknown node type '" + type + "'"});
    // Every member that names a frame or a picture must exist.
    static const char* frameKeys[] = {"frame",      "normal", "pressed",        "disabled",
                                      "background", "cross",  "backgroundFrame"};
    for (const char* key : frameKeys) {
        auto it = node.find(key);
        // An empty string counts as no picture and is not looked up.
        if (it != node.end() && it->is_string() && !it->get<std::string>().empty() && !frameExists(*it))
            out.push_back({path, std::string("frame '") + it->get<std::string>() + "' (" + key + ") does not exist"});
    }
    for (const char* key : {"image", "font"}) {
        auto it = node.find(key);
        if (it != node.end() && it->is_string() && !it->get<std::string>().empty() && !fileExists(*it))
            out.push_back({path, std::string("file '") + it->get<std::string>() + "' (" + key + ") does not exist"});
    }
    for (const char* key : {"position", "size", "anchor"}) {
        auto it = node.find(key);
        // Only a member that is present can be wrong here; build would silently use its fallback
        // for it.
        if (it != node.end() && !isNumberPair(*it))
            out.push_back({path, std::string(key) + " is not a pair of numbers"});
    }
    if (auto children = node.find("children"); children != node.end()) {
        if (!children->is_array()) {
            out.push_back({path, "children is not an array"});
            return;
        }
        for (auto& child : *children)
            checkNode(child, path + "/" + (child.is_object() ? child.value("name", "?") : "?"), knownTypes, frameExists,
                      fileExists, out);
    }
}
}  // namespace

// An empty result means nothing was found. Nothing is built: the caller supplies the known types
// and the two lookups, so the check depends on no loaded textures of its own.
std::vector<LayoutProblem> checkLayout(const nlohmann::json& doc, const std::set<std::string>& knownTypes,
                                       const std::function<bool(const std::string&)>& frameExists,
                                       const std::function<bool(const std::string&)>& fileExists) {
    std::vector<LayoutProblem> out;
    if (!doc.is_object() || !doc.contains("root")) {
        out.push_back({"", "no \"root\" node"});
        return out;
    }
    checkNode(doc["root"], doc["root"].is_object() ? doc["root"].value("name", "root") : "root", knownTypes,
              frameExists, fileExists, out);
    if (doc.contains("timelines")) {
        auto before = TimelineData::fromJson(doc["timelines"], "check");
        // A clip that could not be read shows as a difference in number: three members in the
        // document but two clips parsed. It tells that one is malformed, not which.
        if (doc["timelines"].is_object() && before->clips.size() != doc["timelines"].size())
            out.push_back({"timelines", "a timeline clip is malformed"});
    }
    return out;
}

}  // namespace engine::ui
