/*
 * Compares md5 of strings with known digests and md5File with md5 over the same bytes, then checks
 * that a path that cannot be read gives empty text and one log line.
 */
#include "engine/base/md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/log.h"

namespace {

TEST(Md5Test, KnownVectorsAsLowercaseHex) {
    struct Case {
        std::string input, digest;
    };
    // The 80 digits are longer than one 64-byte MD5 block, so they cover the step to a second
    // block. The last case passes its length of 3, since a plain literal would end at the zero
    // byte.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::md5(c.input), c.digest) << c.input;
}

TEST(Md5Test, FileDigestMatchesTheTextDigestOfItsContents) {
    auto file = std::filesystem::temp_directory_path() / ("lumatide-md5-" + std::to_string(::getpid()));
    std::string content;
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);  // spans several read chunks
    // The stream is a temporary that closes at the end of the statement, so all bytes are in the
    // file before it is read. Binary mode keeps newline bytes as they are.
    std::ofstream(file, std::ios::binary) << content;
    EXPECT_EQ(engine::md5File(file.string()), engine::md5(content));
    // Opening with trunc leaves a file of zero bytes, which still has a digest, unlike a file that
    // cannot be read.
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    EXPECT_EQ(engine::md5File(file.string()), "d41d8cd98f00b204e9800998ecf8427e");
    std::filesystem::remove(file);
}

TEST(Md5Test, UnreadableFileGivesEmptyTextAndALogLine) {
    std::vector<std::string> lines;
    engine::LogSink previous = engine::setLogSink([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
    EXPECT_EQ(engine::md5File("/nonexistent/lumatide/file.bin"), "");
    EXPECT_EQ(engine::md5File(std::filesystem::temp_directory_path().string()), "");  // a folder
    engine::setLogSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/nonexistent/lumatide/file.bin"), std::string::npos);
}

}  // namespace
