#include "app/proto/protobuf_codec.h"

#include <memory>
#include <utility>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace tolvan_pb {

tolvan_b_pb::tolvan_b_pb(ProtoParser& parser, std::string schemaFile)
    : parser_(parser), schemaFile_(std::move(schemaFile)) {}

namespace {

constexpr std::string_view kResFolder = "res/";

// A patch's "res" folder is a search path of its own (deploy/patches/res/), so a name in "res/" is
// looked up below the "res" search paths first: a patched schema then comes before the package's.
std::string resolveResource(const std::string& name) {
    auto& files = engine::FileUtils::instance();
    if (name.starts_with(kResFolder)) {
        std::string path = files.fullPathForFilename(name.substr(kResFolder.size()));
        if (!path.empty()) return path;
    }
    return files.fullPathForFilename(name);
}

}  // namespace

void tolvan_b_pb::init() {
    const std::string path = resolveResource(schemaFile_);
    if (path.empty()) {
        engine::logError("tolvan_b_pb: schema " + schemaFile_ + " is not in the search paths");
        return;
    }
    parser_.load(path);
}

std::optional<std::string> tolvan_b_pb::encode(const nlohmann::json& msg) const { return parser_.encode(msg); }

std::optional<nlohmann::json> tolvan_b_pb::decode(std::string_view bin) const {
    return parser_.decode(bin.data(), bin.size());
}

void registerProtobufCodec(CodecTable& table) {
    table.registerCodec(kPackFlagProtobuf, std::make_unique<tolvan_b_pb>());
}

}  // namespace tolvan_pb
