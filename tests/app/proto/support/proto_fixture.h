/*
 * Shared base for the protocol tests: a fixture that collects log lines while a test runs, and
 * free functions that put replies together from the inside out. A body is optionally deflated,
 * `record` puts length and zip flag before it, and `packet` joins records behind one flag byte.
 * Compression calls zlib directly, so it can cross-check the tested code.
 */
#pragma once
// Captures the log and builds reply packets byte by byte, independently of the code under test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/log.h"

namespace proto_test {

class LogCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // The lines are copied into strings because the view need not outlast the call.
        previousSink_ = engine::setLogSink([this](engine::LogLevel, std::string_view m) { logLines.emplace_back(m); });
    }
    // The sink points to this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { engine::setLogSink(previousSink_); }

    bool logged(std::string_view part) const {
        for (const auto& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> logLines;

private:
    engine::LogSink previousSink_;
};

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

inline std::string deflateWithZlib(std::string_view data) {
    // compressBound gives the worst case. compress2 then overwrites `size` with the real length,
    // to which the string is cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// `originalSize` must be at least the inflated length, or the marker text comes back and the
// comparison fails.
inline std::string inflateWithZlib(std::string_view data, std::size_t originalSize) {
    std::string out(originalSize, '\0');
    uLongf size = originalSize;
    if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                     static_cast<uLong>(data.size())) != Z_OK)
        return "<inflate failed>";
    out.resize(size);
    return out;
}

// One reply record: big-endian length of `body`, the zip flag, the body as given.
inline std::string record(std::string_view body, int zipFlag = 0) {
    std::string out;
    // A body of 300 bytes gives 01 2C. Above 65535 the higher bits are lost.
    out += static_cast<char>((body.size() >> 8) & 0xFF);
    out += static_cast<char>(body.size() & 0xFF);
    out += static_cast<char>(zipFlag);
    out += body;
    return out;
}

inline std::string deflatedRecord(std::string_view body) { return record(deflateWithZlib(body), 122); }

inline std::string packet(int packFlag, std::initializer_list<std::string> records) {
    std::string out(1, static_cast<char>(packFlag));
    for (const auto& r : records) out += r;
    return out;
}

}  // namespace proto_test
