#pragma once
// A downloader that records its requests and reports only when the test says so.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/network/DownloadPic.h"

namespace testing_support {

class FakeDownloadPic : public DownloadPic {
public:
    struct Request {
        std::string kind, version, path;
        int themetag = 0;
    };

    void requestTheme(const std::string& version, int themetag, std::optional<CallbackRecord> callback) override {
        requests.push_back({"theme", version, "", themetag});
        record = std::move(callback);
    }
    void requestPatches(bool, const std::string& path, std::optional<CallbackRecord> callback,
                        const std::string&) override {
        requests.push_back({"patch", "", path, 0});
        record = std::move(callback);
    }
    void requestPic(const std::string& url, const std::string&, std::optional<CallbackRecord> callback) override {
        requests.push_back({"picture", "", url, 0});
        record = std::move(callback);
    }

    // Hands a report to the caller; a final report drops the callback record, as a downloader does.
    void report(const DownloadEvent& event) {
        if (!record) return;
        CallbackRecord current = *record;
        if (event.isDone() || event.isFailed()) record.reset();
        if (current.callback) current.callback(event, current.params);
    }

    std::vector<Request> requests;
    std::optional<CallbackRecord> record;
};

// Installs a factory that hands out fakes and remembers them; the previous factory comes back after.
class FakeDownloads {
public:
    FakeDownloads() {
        previous_ = DownloadPic::setFactory([this] {
            auto fake = std::make_shared<FakeDownloadPic>();
            made.push_back(fake);
            return fake;
        });
    }
    // Transfers that never reported drop their callback records, which hold their downloaders.
    ~FakeDownloads() {
        for (auto& fake : made) fake->record.reset();
        DownloadPic::setFactory(std::move(previous_));
    }
    FakeDownloadPic* last() { return made.empty() ? nullptr : made.back().get(); }

    std::vector<std::shared_ptr<FakeDownloadPic>> made;

private:
    DownloadPic::Factory previous_;
};

}  // namespace testing_support
