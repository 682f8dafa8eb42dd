// Feeds arbitrary bytes to the reply decoder: no input may crash it, hang it or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/proto/tolvan_pb.h"
#include "engine/base/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    auto records = tolvan_pb::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (records) {
        for (auto& r : *records) (void)r.dump();
    }
    return 0;
}
