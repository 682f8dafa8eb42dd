/*
 * Answers the client's questions about the machine and carries its URLs and alerts to the desktop,
 * keeping a record of both. The device id is found once, from memory, then the file, then random
 * digits, and remembered for the run. An alert takes the first route open to it: a scripted
 * answer, the presenter, or the waiting queue that answerPendingAlert() empties from the front.
 * Started openers are remembered by process id until a later openURL(), reset() or the destructor
 * collects them. No locking is done here.
 */
#include "engine/platform/device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

extern char** environ;

namespace engine {
namespace {

constexpr const char* kDeviceIdFile = "device_id";

// Accepts 1 to 128 letters, digits, hyphens or underscores, so an empty or damaged id file is
// replaced and not used.
bool isValidDeviceId(const std::string& id) {
    return !id.empty() && id.size() <= 128 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string newDeviceId() {
    std::random_device entropy;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id(32, '0');
    // The low four bits choose a digit, for example 0x2b gives 11 and so 'b'; 32 digits hold 128
    // bits.
    for (char& c : id) c = kDigits[entropy() & 0x0f];
    return id;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // A character to keep was found above, so this search cannot fail; in "\tab\n" first is 1 and
    // last is 2, which gives "ab".
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Only web addresses go to the desktop opener: anything else could open local files or be
// taken for one of its options.
bool isWebUrl(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        size_t n = std::strlen(prefix);
        return url.size() > n && std::equal(prefix, prefix + n, url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    bool hasControl = std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return (startsWith("http://") || startsWith("https://")) && !hasControl;
}

}  // namespace

Device& Device::instance() {
    static Device device;
    return device;
}

Device::~Device() { reapOpeners(); }

// ---- identity ----

std::string Device::getDeviceId() {
    if (deviceId_) return *deviceId_;
    FileUtils& files = FileUtils::instance();
    const std::string path = files.getWritablePath() + kDeviceIdFile;
    if (files.isFileExist(path)) {
        // The file is written with a line break at its end, which would fail the check if it
        // stayed.
        std::string stored = trimmed(files.getStringFromFile(path));
        if (isValidDeviceId(stored)) {
            deviceId_ = stored;
            return stored;
        }
        logWarning("device: the stored device id in " + path + " is not usable; making a new one");
    }
    std::string id = newDeviceId();
    files.createDirectory(files.getWritablePath());
    if (!files.writeStringToFile(id + "\n", path)) {
        logWarning("device: the new device id could not be kept; it lasts for this run only");
    } else {
        logInfo("device: made a new device id, kept in " + path);
    }
    // Remembered even when the write failed, so every call in this run gives the same id.
    deviceId_ = id;
    return id;
}

std::string Device::getDeviceName() const {
    if (deviceName_) return *deviceName_;
    // The last byte is kept zero because gethostname may leave a shortened name without its
    // terminator.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "linux";
    return name;
}

std::string Device::getSystemLanguage() const {
    // The order is the POSIX precedence, and an empty variable counts as unset. The first one set
    // decides: LC_ALL=C gives "en" whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string locale = value;
        if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "en";
        std::string code;
        // "pt_BR.UTF-8" stops at the underscore and gives "pt"; a word such as "english" is too
        // long for a code and falls back to "en".
        for (char c : locale) {
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return code.size() == 2 || code.size() == 3 ? code : "en";
    }
    return "en";
}

// ---- URLs ----

bool Device::openURL(const std::string& url) {
    reapOpeners();
    // Recorded before the checks below, so the list also holds URLs that were not opened.
    openedUrls_.push_back(url);
    logInfo("device: open URL " + url);
    if (!urlOpenerEnabled_) return false;
    if (!isWebUrl(url)) {
        logWarning("device: only http and https addresses are opened; not opening " + url);
        return false;
    }
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (error != 0) {
        logWarning(std::string("device: xdg-open could not be started: ") + std::strerror(error));
        return false;
    }
    openers_.push_back(pid);
    return true;
}

// The opener hands the URL to the browser and ends; its exit is collected without waiting.
void Device::reapOpeners() {
    // Zero means the process still runs and stays listed; its own id or -1 means there is nothing
    // left to collect.
    std::erase_if(openers_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// ---- alerts ----

void Device::deliver(const AlertCallback& callback, bool yes) {
    if (callback) guardCall("alert callback", [&] { callback(yes); });
}

void Device::showAlert(const std::string& title, const std::string& message, const std::string& yesText,
                       const std::string& noText, AlertCallback callback) {
    AlertRequest request{title, message, yesText, noText};
    alertHistory_.push_back(request);
    logInfo("device: alert \"" + title + "\": " + message);
    if (!scriptedAnswers_.empty()) {
        bool yes = scriptedAnswers_.front();
        // Taken off before the callback runs, so an alert shown from inside the callback gets the
        // next answer.
        scriptedAnswers_.pop_front();
        deliver(callback, yes);
        return;
    }
    if (presenter_) {
        // Shared because copies of a std::function must all see the same flag. It is set before
        // delivery, so a second answer from within the callback is ignored too.
        auto answered = std::make_shared<bool>(false);
        presenter_(request, [callback = std::move(callback), answered](bool yes) {
            if (*answered) return;
            *answered = true;
            deliver(callback, yes);
        });
        return;
    }
    pendingAlerts_.push_back(std::move(callback));
}

bool Device::answerPendingAlert(bool yes) {
    if (pendingAlerts_.empty()) return false;
    // Removed from the queue before it runs; an alert the callback raises can then join the back
    // of the queue undisturbed.
    AlertCallback callback = std::move(pendingAlerts_.front());
    pendingAlerts_.pop_front();
    deliver(callback, yes);
    return true;
}

void Device::reset() {
    // Openers still running stay listed, since they must be collected later.
    reapOpeners();
    platformName_ = "linux";
    deviceId_.reset();
    deviceName_.reset();
    urlOpenerEnabled_ = false;
    openedUrls_.clear();
    presenter_ = nullptr;
    scriptedAnswers_.clear();
    pendingAlerts_.clear();
    alertHistory_.clear();
}

}  // namespace engine
