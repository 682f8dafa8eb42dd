#pragma once
// A network manager in a fresh registry, with recording stand-ins for the dialogs, scenes, restart and
// login, and a scheduler manager whose one-second job the test steps with the test clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Global.h"
#include "app/network/NetworkManager.h"
#include "app/network/SessionData.h"
#include "app/world/manager/SchedulerManager.h"
#include "engine/core/node.h"
#include "support/app_fixture.h"

namespace network_test {

class RecordingServices : public NetworkServices {
public:
    engine::NodePtr showWaitingSpinner() override {
        ++spinnersShown;
        auto layer = engine::Node::create();
        spinnerParent->addChild(layer);
        return layer;
    }
    void clearDialogs() override { ++clears; }
    void showRetryDialog(std::function<void()> yes) override { retryDialogs.push_back(std::move(yes)); }
    void showAlreadyLoggedDialog(std::function<void()> yes, std::function<void()> no) override {
        alreadyLogged.push_back({std::move(yes), std::move(no)});
    }
    void enterEntryScene() override { ++entryScenes; }
    void restart() override { ++restarts; }
    void firstLogin(std::function<void()> callback) override {
        ++logins;
        if (onLogin) onLogin();
        loginCallbacks.push_back(std::move(callback));
    }

    // Presses the button of the newest retry dialog (and takes the dialog away).
    void pressRetry() {
        auto yes = std::move(retryDialogs.back());
        retryDialogs.pop_back();
        yes();
    }
    int spinnersOnScreen() const { return static_cast<int>(spinnerParent->getChildren().size()); }

    struct YesNo {
        std::function<void()> yes, no;
    };
    engine::NodePtr spinnerParent = engine::Node::create();
    int spinnersShown = 0;
    int clears = 0;
    std::vector<std::function<void()>> retryDialogs;
    std::vector<YesNo> alreadyLogged;
    int entryScenes = 0;
    int restarts = 0;
    int logins = 0;
    std::function<void()> onLogin;  // what the stand-in login does when it starts
    std::vector<std::function<void()>> loginCallbacks;
};

class NetworkTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Global& g = Global::beginRun();
        g.schedulerMgr = std::make_shared<SchedulerManager>();
        g.gameState = GLOBAL_GAME_STATE::GAMING;
        services = std::make_shared<RecordingServices>();
    }
    void TearDown() override {
        manager.reset();
        AppTest::TearDown();
    }

    // Makes the manager with the given HTTP layer and starts its client and jobs.
    NetworkManager& start(std::function<std::unique_ptr<HttpLayer>()> layers) {
        auto made = std::make_shared<NetworkManager>(services, std::move(layers));
        global().networkMgr = made;
        manager = made;
        manager->StartHttpServer();
        return *manager;
    }
    HttpClient& client() { return *manager->httpClient(); }

    // One second passes and the scheduler runs its pass: the network job's tick.
    void tick() {
        clock.advanceMillis(1000);
        global().schedulerMgr->global_update(1.0f);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }

    static nlohmann::json message(int id, const std::string& name, nlohmann::json fields = nlohmann::json::object()) {
        fields["msgid"] = id;
        fields["msgname"] = name;
        return fields;
    }
    // Every log line written so far that holds `text`.
    std::vector<std::string> linesWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& line : logLines)
            if (!text.empty() && line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

    std::shared_ptr<RecordingServices> services;
    std::shared_ptr<NetworkManager> manager;
};

}  // namespace network_test
