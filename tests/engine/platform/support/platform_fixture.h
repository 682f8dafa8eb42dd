/*
 * Gives a test its own directory and diverts the engine's log into a vector for as long as the
 * test runs. SetUp creates the folder and installs the sink, the helpers work relative to that
 * folder, and TearDown undoes both. A derived fixture that overrides SetUp has to call this one
 * first, because path() and put() depend on the folder.
 */
#pragma once
// A private temporary folder and a captured log for every platform test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace testing_support {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name keep tests apart, and the process id keeps parallel runs of the same
        // test apart.
        folder = std::filesystem::temp_directory_path() / ("lumatide-" + std::string(info->test_suite_name()) + "-" +
                                                           info->name() + "-" + std::to_string(::getpid()));
        // Process ids are reused, so a run that was killed may have left a folder of this name.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The lambda holds this, so the old sink must be back before the fixture is destroyed. The
        // message is copied because a string_view does not own its text.
        previousSink = engine::setLogSink([this](engine::LogLevel level, std::string_view m) {
            logLines.push_back({level, std::string(m)});
        });
    }
    void TearDown() override {
        engine::setLogSink(previousSink);
        std::error_code ec;
        // The error_code overload reports failure without throwing, so a failed clean-up does not
        // fail the test.
        std::filesystem::remove_all(folder, ec);
    }

    // Full path of a name inside the test folder.
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Writes a file (and its folders) inside the test folder; returns its full path.
    std::string put(const std::string& name, const std::string& content) const {
        std::filesystem::path file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the content is written
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    // Everything below the test folder, as relative paths.
    std::set<std::string> allFiles() const {
        std::set<std::string> found;
        // Folders are listed as well as files, and links to folders are listed but not entered.
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            found.insert(std::filesystem::relative(e.path(), folder).string());
        return found;
    }
    static std::string slurp(const std::string& file) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool logged(const std::string& part, engine::LogLevel atLeast = engine::LogLevel::Debug) const {
        for (const auto& line : logLines)
            if (line.level >= atLeast && line.text.find(part) != std::string::npos) return true;
        return false;
    }

    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    std::filesystem::path folder;
    std::vector<Line> logLines;
    engine::LogSink previousSink;
};

}  // namespace testing_support
