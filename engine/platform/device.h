#pragma once
// What the client asks of the device: platform name, identity, language, opening a URL and a
// native two-button alert.
#include <sys/types.h>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AlertRequest {
    std::string title, message, yesText, noText;
};

class Device {
public:
    // Receives the yes (true) or no (false) answer of an alert.
    using AlertCallback = std::function<void(bool yes)>;
    // Shows an alert and calls `answer` once with the player's choice (a second call is ignored).
    using AlertPresenter = std::function<void(const AlertRequest& request, AlertCallback answer)>;

    static Device& instance();
    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- platform ----
    // "linux" unless the configuration names another ("android", "ios", "mac", "windows" ...).
    void setPlatformName(std::string name) { platformName_ = std::move(name); }
    const std::string& getPlatformName() const { return platformName_; }

    // ---- identity ----
    // A configured identifier, else the one kept in "device_id" in the writable folder; the
    // first run makes a random one and keeps it there.
    void setDeviceId(std::string id) { deviceId_ = std::move(id); }
    std::string getDeviceId();
    // The host name unless one is set.
    void setDeviceName(std::string name) { deviceName_ = std::move(name); }
    std::string getDeviceName() const;
    // Two-letter language code from LC_ALL, LC_MESSAGES or LANG ("en_US.UTF-8" -> "en");
    // "en" when none names a language.
    std::string getSystemLanguage() const;

    // ---- URLs ----
    // Logs the URL and, when the desktop opener is enabled, hands an http or https URL to
    // xdg-open (started directly, never through a shell). True when the opener was started.
    bool openURL(const std::string& url);
    void setUrlOpenerEnabled(bool enabled) { urlOpenerEnabled_ = enabled; }
    // Every URL asked for, in order (tests).
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

    // ---- alerts ----
    // A scripted answer (tests) is used first and given at once, as a modal alert would; else
    // the presenter (the engine-drawn dialog on the desktop) shows it; with neither the alert
    // waits for answerPendingAlert. The callback runs inside the engine's error boundary.
    void showAlert(const std::string& title, const std::string& message, const std::string& yesText,
                   const std::string& noText, AlertCallback callback);
    void setAlertPresenter(AlertPresenter presenter) { presenter_ = std::move(presenter); }
    // Queues the answer of a coming alert.
    void pushAlertAnswer(bool yes) { scriptedAnswers_.push_back(yes); }
    // Answers the oldest alert that is still waiting; false when none waits.
    bool answerPendingAlert(bool yes);
    size_t pendingAlertCount() const { return pendingAlerts_.size(); }
    // Every alert shown, in order (tests).
    const std::vector<AlertRequest>& alertHistory() const { return alertHistory_; }

    // Back to the first state (tests): platform "linux", nothing configured, scripted or recorded.
    void reset();

private:
    static void deliver(const AlertCallback& callback, bool yes);
    void reapOpeners();

    std::string platformName_ = "linux";
    std::optional<std::string> deviceId_;
    std::optional<std::string> deviceName_;
    bool urlOpenerEnabled_ = false;
    std::vector<std::string> openedUrls_;
    std::vector<pid_t> openers_;
    AlertPresenter presenter_;
    std::deque<bool> scriptedAnswers_;
    std::deque<AlertCallback> pendingAlerts_;
    std::vector<AlertRequest> alertHistory_;
};

}  // namespace engine
