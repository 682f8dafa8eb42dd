/*
 * Checks what the default log sink writes to stderr, how the threshold filters it, and that an
 * installed sink is not filtered; then the helpers that shorten source paths and look up levels by
 * name. The sink and the threshold are global, so the fixture saves both and puts them back. A
 * null sink selects the default one.
 */
#include "engine/base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The default sink (stderr) at a threshold, put back afterwards.
class DefaultLogTest : public testing::Test {
protected:
    void SetUp() override {
        previousSink = engine::setLogSink(nullptr);
        previousThreshold = engine::logThreshold();
    }
    void TearDown() override {
        engine::setLogThreshold(previousThreshold);
        engine::setLogSink(std::move(previousSink));
    }
    engine::LogSink previousSink;
    engine::LogLevel previousThreshold = engine::LogLevel::Info;
};

TEST_F(DefaultLogTest, ALineSaysTheLevelTheFileFromTheSourceRootAndTheLine) {
    testing::internal::CaptureStderr();
    // Computes the line of the logWarning call, so that call must stay directly below this
    // statement.
    const int line = __LINE__ + 1;
    engine::logWarning("the reply is late");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[W] tests/engine/base/log_test.cpp:" + std::to_string(line) + " the reply is late\n");
}

TEST_F(DefaultLogTest, LinesBelowTheThresholdAreLeftOutAndAnInstalledSinkSeesEveryLine) {
    engine::setLogThreshold(engine::LogLevel::Info);
    testing::internal::CaptureStderr();
    engine::logDebug("hidden");
    engine::logInfo("shown");
    // The threshold is looked at on each call: the level that was hidden above is written from
    // here on.
    engine::setLogThreshold(engine::LogLevel::Debug);
    engine::logDebug("now shown");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("hidden"), std::string::npos);
    EXPECT_NE(written.find("[I] "), std::string::npos);
    EXPECT_NE(written.find("[D] "), std::string::npos);
    EXPECT_NE(written.find("now shown"), std::string::npos);

    // With this threshold stderr would drop the debug line. The sink still gets it, so the filter
    // belongs to the default sink and not to the log calls.
    engine::setLogThreshold(engine::LogLevel::Error);
    std::vector<engine::LogLevel> seen;
    engine::setLogSink([&](engine::LogLevel level, std::string_view) { seen.push_back(level); });
    engine::logDebug("to the sink");
    EXPECT_EQ(seen, std::vector<engine::LogLevel>{engine::LogLevel::Debug});
}

TEST(LogTest, SourcePathsAreRelativeToTheSourceRootHoweverTheCompilerWasGivenThem) {
    // Leading ./ and ../ steps go, however many there are; everything up to and including
    // engine-include/ goes; the absolute source root goes; a path that is relative already stays
    // as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"../app/network/HttpClient.cpp", "app/network/HttpClient.cpp"},  // relative to the build folder
        {"../../app/Global.cpp", "app/Global.cpp"},
        {"./engine/core/node.cpp", "engine/core/node.cpp"},
        {"/src/build/engine-include/engine/base/log.h", "engine/base/log.h"},  // through the engine's root
        {"engine-include/engine/core/node.h", "engine/core/node.h"},
        {"app/main.cpp", "app/main.cpp"},
        {std::string(LUMATIDE_TEST_SOURCE_DIR) + "/app/MyApp.cpp", "app/MyApp.cpp"},  // absolute
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(engine::sourcePath(given), expected) << given;
}

TEST(LogTest, LevelsByName) {
    EXPECT_EQ(engine::logLevelNamed("debug"), engine::LogLevel::Debug);
    EXPECT_EQ(engine::logLevelNamed("error"), engine::LogLevel::Error);
    // An unknown name gives no level at all instead of a default, so the caller has to decide.
    EXPECT_EQ(engine::logLevelNamed("loud"), std::nullopt);
}

}  // namespace
