#pragma once
// Protocol-buffers wire bytes written by hand (varints and length-delimited fields), so tests
// can feed the decoder bytes that the code under test did not make.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/proto/support/proto_fixture.h"
#include "engine/platform/file_utils.h"

namespace proto_test {

inline std::string varint(std::uint64_t value) {
    std::string out;
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value) byte |= 0x80;
        out += static_cast<char>(byte);
    } while (value);
    return out;
}

inline std::string varintField(int number, std::uint64_t value) {
    return varint(static_cast<std::uint64_t>(number) << 3) + varint(value);
}

inline std::string bytesField(int number, std::string_view data) {
    return varint((static_cast<std::uint64_t>(number) << 3) | 2) + varint(data.size()) + std::string(data);
}

// Packet { int32 msgid = 1; string msgname = 2; bytes body = 3; }, empty fields left out.
inline std::string packetBytes(int msgid, std::string_view msgname, std::string_view body) {
    std::string out;
    if (msgid != 0) out += varintField(1, static_cast<std::uint64_t>(msgid));
    if (!msgname.empty()) out += bytesField(2, msgname);
    if (!body.empty()) out += bytesField(3, body);
    return out;
}

// Log capture with the shipped resources as the resource root, restored afterwards.
class ShippedSchemaTest : public LogCapture {
protected:
    void SetUp() override {
        LogCapture::SetUp();
        auto& files = engine::FileUtils::instance();
        previousRoot_ = files.getDefaultResourceRootPath();
        previousPaths_ = files.getSearchPaths();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({""});
    }
    void TearDown() override {
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(previousRoot_);
        files.setSearchPaths(previousPaths_);
        LogCapture::TearDown();
    }

    static std::string schemaPath() { return std::string(LUMATIDE_TEST_ASSET_DIR) + "/res/lan/game.png"; }

private:
    std::string previousRoot_;
    std::vector<std::string> previousPaths_;
};

}  // namespace proto_test
