/*
 * Points the engine's global clock, log sink and error handler at members of the running test,
 * then clears the clock and puts the earlier sink and handler back. A derived fixture that
 * overrides SetUp or TearDown has to call this one's, first when setting up and last when cleaning
 * up.
 */
#pragma once
// A fresh director, a test clock and a captured log for every test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::instance().reset();
        engine::Director::instance().screen().frameSize = {2048, 1536};
        engine::setClock(&clock);
        previousSink = engine::setLogSink([this](engine::LogLevel, std::string_view m) { logLines.emplace_back(m); });
        previousHandler = engine::setErrorHandler(
            [this](const std::string& message, const std::string&) { errors.push_back(message); });
    }
    void TearDown() override {
        // The reset comes first, while the clock and handlers still point at live members.
        engine::Director::instance().reset();
        engine::setClock(nullptr);
        // The installed lambdas capture this, so they must be replaced before the fixture is
        // destroyed.
        engine::setLogSink(previousSink);
        engine::setErrorHandler(previousHandler);
    }
    engine::Director& director() { return engine::Director::instance(); }
    // Starts a running scene and returns it.
    std::shared_ptr<engine::Scene> runScene(const std::string& name = "TestScene") {
        auto scene = engine::Node::create<engine::Scene>(name);
        director().runWithScene(scene);
        director().applyPendingScene();
        return scene;
    }
    // Matches a case-sensitive part of any one captured line.
    bool logged(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    engine::TestClock clock;
    std::vector<std::string> logLines;
    std::vector<std::string> errors;
    engine::LogSink previousSink;
    engine::ErrorHandler previousHandler;
};

}  // namespace testing_support
