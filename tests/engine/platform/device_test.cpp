/*
 * Checks engine::Device: its names and identifier, the language it takes from the environment, how
 * it opens URLs and how alerts get their answers. The fixture points the shared FileUtils at a
 * writable folder inside the test's own folder and collects what reaches the global error handler,
 * then puts both back. An alert can be answered by a queued answer, by a presenter or later
 * through answerPendingAlert, and the closing tests take these routes in turn.
 */
#include "engine/platform/device.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/base/error_boundary.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/support/platform_fixture.h"

using engine::AlertRequest;
using engine::Device;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. Only the name's pointer is kept, so the name must outlive
    // this object; string literals do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, because changing the environment can invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    // Empty optional means the variable was not set, which differs from being set to an empty
    // string; each is restored as it was.
    std::optional<std::string> old_;
};

class DeviceTest : public testing_support::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        previousWritable = engine::FileUtils::instance().getWritablePath();
        engine::FileUtils::instance().setWritablePath(path("writable"));
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // the fixture goes away.
        previousHandler = engine::setErrorHandler(
            [this](const std::string& message, const std::string&) { errors.push_back(message); });
    }
    void TearDown() override {
        engine::setErrorHandler(previousHandler);
        engine::FileUtils::instance().setWritablePath(previousWritable);
        PlatformTest::TearDown();
    }

    Device device;
    std::string previousWritable;
    engine::ErrorHandler previousHandler;
    std::vector<std::string> errors;
};

TEST_F(DeviceTest, PlatformNameIsLinuxUntilTheConfigurationNamesAnother) {
    EXPECT_EQ(device.getPlatformName(), "linux");
    device.setPlatformName("android");
    EXPECT_EQ(device.getPlatformName(), "android");
    device.reset();
    EXPECT_EQ(device.getPlatformName(), "linux");
}

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndKeptInTheWritableFolder) {
    std::string id = device.getDeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(device.getDeviceId(), id);
    EXPECT_TRUE(fs::exists(path("writable/device_id")));
    EXPECT_FALSE(logged(id));  // the identifier itself is not written to the log

    // A new Device has no identifier in memory, so an equal one can only have come from the file.
    Device nextRun;
    EXPECT_EQ(nextRun.getDeviceId(), id);
    EXPECT_NE(Device().getDeviceId(), "");

    fs::remove(path("writable/device_id"));
    EXPECT_NE(Device().getDeviceId(), id);  // a lost file gives a new identity
}

TEST_F(DeviceTest, ConfiguredDeviceIdWinsAndAnUnusableStoredOneIsReplaced) {
    device.setDeviceId("configured-id");
    EXPECT_EQ(device.getDeviceId(), "configured-id");
    // A configured identifier is used without being stored.
    EXPECT_FALSE(fs::exists(path("writable/device_id")));

    // The spaces make the stored identifier unusable: it is replaced with a warning, and the file
    // then holds the new one and a line end.
    put("writable/device_id", "bad id with spaces\n");
    std::string fresh = Device().getDeviceId();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_TRUE(logged("not usable", engine::LogLevel::Warning));
    EXPECT_EQ(slurp(path("writable/device_id")), fresh + "\n");
}

TEST_F(DeviceTest, DeviceNameIsTheHostNameUnlessSet) {
    EXPECT_FALSE(device.getDeviceName().empty());
    device.setDeviceName("test-box");
    EXPECT_EQ(device.getDeviceName(), "test-box");
}

TEST_F(DeviceTest, SystemLanguageFollowsTheLocaleVariables) {
    struct Case {
        const char *all, *messages, *lang, *expected;
    };
    // LC_ALL goes before LC_MESSAGES, which goes before LANG: with ja, fr and ko set, the answer
    // is ja. Only the part before the underscore counts, so ko_KR.UTF-8 gives ko. C, POSIX, an
    // empty value and no value at all give en.
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, "ko_KR.UTF-8", "ko"},
        {nullptr, nullptr, "zh_CN", "zh"},
        {nullptr, nullptr, "de", "de"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "", "en"},
        {nullptr, "fr_FR.UTF-8", "ko_KR.UTF-8", "fr"},
        {"ja_JP.UTF-8", "fr_FR.UTF-8", "ko_KR.UTF-8", "ja"},
    };
    for (const Case& c : cases) {
        // All three variables are set or cleared for each row, so the locale of the machine
        // running the test has no influence.
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(device.getSystemLanguage(), c.expected) << (c.lang ? c.lang : "(no LANG)");
    }
}

TEST_F(DeviceTest, OpeningAUrlIsLoggedAndLeftToTheOpenerOnlyWhenAllowed) {
    // With the opener off the call returns false, yet the URL is logged and recorded.
    EXPECT_FALSE(device.openURL("https://example.test/app"));
    EXPECT_TRUE(logged("https://example.test/app"));
    EXPECT_EQ(device.openedUrls(), std::vector<std::string>{"https://example.test/app"});

    device.setUrlOpenerEnabled(true);
    // Two schemes that are not for the web, a text the opener could take for an option, and a URL
    // with a line break inside.
    for (const char* refused : {"file:///etc/passwd", "--help", "javascript:alert(1)", "https://x.test/\nrm"}) {
        EXPECT_FALSE(device.openURL(refused)) << refused;
    }
    // One URL from before plus the four refused ones: a refusal is recorded too.
    EXPECT_EQ(device.openedUrls().size(), 5u);
}

TEST_F(DeviceTest, TheOpenerGetsTheUrlAsOneArgumentWithoutAShell) {
    // A stand-in opener first on PATH records the arguments it was given.
    std::string record = path("opener-args");
    // The script writes its argument count and first argument to a .part file and renames it when
    // complete, so the wait below cannot see a half-written record.
    std::string script = put("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record + ".part'\nmv '" +
                                                 record + ".part' '" + record + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // The old PATH stays behind the new folder because the script still needs to find mv. setenv
    // copies the value, so the temporary string may go.
    ScopedEnv pathEnv("PATH", (path("bin") + ":" + (oldPath ? oldPath : "/usr/bin:/bin")).c_str());

    // A shell would run the touch command and create the file "pwned"; passed as a plain argument,
    // the text stays text.
    const std::string url = "https://store.test/app?id=1&x=$(touch " + path("pwned") + ");echo";
    device.setUrlOpenerEnabled(true);
    ASSERT_TRUE(device.openURL(url));
    // The opener runs as a separate process, so allow it up to 500 times 10 ms, five seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(slurp(record), "1|" + url);
    EXPECT_FALSE(fs::exists(path("pwned")));
}

TEST_F(DeviceTest, ScriptedAnswersAnswerAlertsInOrder) {
    device.pushAlertAnswer(true);
    device.pushAlertAnswer(false);
    std::vector<bool> answers;
    auto record = [&](bool yes) { answers.push_back(yes); };
    device.showAlert("Exit Lumatide", "Are you sure you want to exit the application?", "Yes", "No", record);
    device.showAlert("警告", "确定要刷新游戏？", "确定", "取消", record);
    // Both callbacks have already run inside showAlert, in the order the answers were pushed.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    ASSERT_EQ(device.alertHistory().size(), 2u);
    EXPECT_EQ(device.alertHistory()[0].title, "Exit Lumatide");
    EXPECT_EQ(device.alertHistory()[1].noText, "取消");
    EXPECT_EQ(device.pendingAlertCount(), 0u);
}

TEST_F(DeviceTest, UnscriptedAlertWaitsForAnAnswer) {
    int yes = 0, no = 0;
    device.showAlert("t", "m", "Yes", "No", [&](bool y) { ++(y ? yes : no); });
    EXPECT_EQ(device.pendingAlertCount(), 1u);
    EXPECT_EQ(yes + no, 0);
    EXPECT_TRUE(device.answerPendingAlert(false));
    EXPECT_EQ(no, 1);
    // The first answer used the alert up, so there is nothing left to answer and the callback does
    // not run again.
    EXPECT_FALSE(device.answerPendingAlert(true));
    EXPECT_EQ(yes, 0);
}

TEST_F(DeviceTest, PresenterShowsTheAlertAndItsAnswerCountsOnce) {
    std::vector<AlertRequest> shown;
    Device::AlertCallback answer;
    device.setAlertPresenter([&](const AlertRequest& request, Device::AlertCallback a) {
        shown.push_back(request);
        // Kept beyond the presenter's return, as a dialog that is answered later would do.
        answer = std::move(a);
    });
    int calls = 0;
    bool last = false;
    device.showAlert("t", "m", "OK", "Cancel", [&](bool y) { ++calls, last = y; });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].yesText, "OK");
    answer(true);
    // The second answer must be ignored: calls stays 1 and last stays true.
    answer(false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(last);

    // A scripted answer still comes first.
    device.pushAlertAnswer(false);
    // The queued false is used without asking the presenter, so shown stays at one entry while
    // calls rises to 2.
    device.showAlert("t2", "m", "OK", "Cancel", [&](bool y) { ++calls, last = y; });
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(last);
}

TEST_F(DeviceTest, AThrowingAlertCallbackIsReportedAndContained) {
    device.pushAlertAnswer(true);
    // The exception must not leave showAlert; its text arrives at the fixture's error handler
    // instead.
    device.showAlert("t", "m", "Yes", "No", [](bool) { throw std::runtime_error("restart failed"); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("restart failed"), std::string::npos);
}

}  // namespace
