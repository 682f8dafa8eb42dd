// The client's handler of uncaught errors, reached through the engine's callbacks as in a running
// client: a timer and a touch listener that throw.
#include "app/ClientErrorHandler.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/scheduler.h"
#include "engine/input/touch.h"
#include "support/app_fixture.h"

namespace {

// Installs the handler for each test and records what it passes to the crash-report hook, next to
// the log lines the base fixture collects.
class ClientErrorHandlerTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        client_error::install();
        client_error::setCrashReportHook([this](const std::string& message, const std::string& trace) {
            crashReports.push_back({message, trace});
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it has to be removed before the fixture is destroyed;
        // a later report would otherwise write into a dead object.
        client_error::setCrashReportHook(nullptr);
        AppTest::TearDown();
    }

    // The log lines of the reports that name `text`: each report is one "SCRIPT ERROR: " line, then
    // the message and its stack text.
    std::vector<std::string> reportsOf(const std::string& text) const {
        std::vector<std::string> stacks;
        // The bound is i + 1 because a match reads the line after it. Written this way it also
        // holds for an empty log, where size() - 1 would wrap around.
        for (std::size_t i = 0; i + 1 < logLines.size(); ++i)
            if (logLines[i].rfind("SCRIPT ERROR: ", 0) == 0 && logLines[i].find(text) != std::string::npos)
                stacks.push_back(logLines[i + 1]);
        return stacks;
    }

    // The two arguments of one hook call, kept in arrival order.
    struct CrashReport {
        std::string message, trace;
    };
    std::vector<CrashReport> crashReports;
};

TEST_F(ClientErrorHandlerTest, AThrowingTimerAndAThrowingTouchListenerEachGiveOneReportAndTheFrameGoesOn) {
    // The crash-report service is told on the phones only.
    for (const std::string platform : {"linux", "android", "ios"}) {
        SCOPED_TRACE(platform);
        // Each platform starts from a reset director and empty records, so the counts below belong
        // to one pass of the loop.
        director().reset();
        logLines.clear();
        crashReports.clear();
        engine::Device::instance().setPlatformName(platform);
        runScene();

        int failingCalls = 0;
        int laterCalls = 0;
        auto& scheduler = director().scheduler();
        // Throws on its first call only. Reaching three calls in three frames shows that the error
        // neither removed the timer nor ended the frame loop.
        scheduler.schedule(
            [&](float) {
                if (++failingCalls == 1) throw std::runtime_error("the timer went wrong");
            },
            nullptr, 0, engine::Scheduler::kRepeatForever, 0, "failing");
        scheduler.schedule([&](float) { ++laterCalls; }, nullptr, 0, engine::Scheduler::kRepeatForever, 0, "later");
        director().stepFrames(3);
        EXPECT_EQ(failingCalls, 3);
        EXPECT_EQ(laterCalls, 3) << "the timers after the failing one still ran in its frame";

        auto throwing = engine::TouchListener::create();
        // This throws before returning a result, so the dispatcher gets no answer on whether the
        // touch was taken; the listener behind it must still be asked.
        throwing->onTouchBegan = [](const engine::Touch&) -> bool {
            throw std::runtime_error("the listener went wrong");
        };
        int behindTouches = 0;
        auto behind = engine::TouchListener::create();
        behind->onTouchBegan = [&](const engine::Touch&) {
            ++behindTouches;
            return false;
        };
        // The lower priority value is served first, so the throwing listener runs ahead of the
        // counting one.
        director().eventDispatcher().addListenerWithFixedPriority(throwing, -1);
        director().eventDispatcher().addListenerWithFixedPriority(behind, 1);
        director().eventDispatcher().tap({10, 10});
        EXPECT_EQ(behindTouches, 1) << "the touch went on past the failing listener";
        director().stepFrames(2);
        // Three frames before the tap and two after it make five calls, so the failed touch did
        // not disturb the timers.
        EXPECT_EQ(laterCalls, 5);

        for (const char* text : {"the timer went wrong", "the listener went wrong"}) {
            const auto reports = reportsOf(text);
            ASSERT_EQ(reports.size(), 1u) << text;
            // The message and its stack share one log entry, separated by a line break. There must
            // be a break and at least one character after it.
            const std::size_t stackAt = reports[0].find('\n');
            ASSERT_NE(stackAt, std::string::npos) << text;
            EXPECT_GT(reports[0].size(), stackAt + 1) << text << ": no stack text";
        }
        // On a phone the hook gets the timer's error first and the listener's second, in the order
        // they were thrown; on linux it gets nothing, though the log still holds both reports.
        const bool phone = platform != "linux";
        ASSERT_EQ(crashReports.size(), phone ? 2u : 0u);
        for (const auto& report : crashReports) EXPECT_FALSE(report.trace.empty()) << report.message;
        if (phone) {
            EXPECT_NE(crashReports[0].message.find("the timer went wrong"), std::string::npos);
            EXPECT_NE(crashReports[1].message.find("the listener went wrong"), std::string::npos);
        }
    }
}

}  // namespace
