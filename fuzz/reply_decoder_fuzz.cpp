// Feeds arbitrary bytes to the reply decoder: no input may crash it, hang it or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/proto/protobuf_codec.h"
#include "app/proto/tolvan_pb.h"
#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Once: silence the log and load the schema, so replies of all three codecs are reached.
    static bool ready = [] {
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
        engine::FileUtils::instance().setDefaultResourceRootPath(LUMATIDE_ASSET_DIR);
        tolvan_pb::registerProtobufCodec();
        return true;
    }();
    (void)ready;
    auto records = tolvan_pb::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (records) {
        for (auto& r : *records) (void)r.dump();
    }
    return 0;
}
