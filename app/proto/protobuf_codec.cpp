#include "app/proto/protobuf_codec.h"

#include <memory>
#include <utility>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace tolvan_pb {

tolvan_b_pb::tolvan_b_pb(ProtoParser& parser, std::string schemaFile)
    : parser_(parser), schemaFile_(std::move(schemaFile)) {}

void tolvan_b_pb::init() {
    const std::string path = engine::FileUtils::instance().fullPathForFilename(schemaFile_);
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
