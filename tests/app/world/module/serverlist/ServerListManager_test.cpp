/*
 * Checks how a JSON document of grouped servers becomes a list keyed by server id, with a newest
 * server and the hot servers picked from it. Documents reach the manager either straight through
 * parse() or through request(), which sends one HTTP fetch at a time and reports the outcome to
 * its callback. The tests drive that fetch by hand through a fake HTTP layer. They also cover the
 * last chosen server, which lives in the user data, and the list's window. A build with the
 * in-process game server adds a fetch over a real socket.
 */
#include "app/world/module/serverlist/ServerListManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/define/userdata_define.h"
#include "app/network/support/fake_http_layer.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/serverlist/ServerListWnd.h"
#include "app/world/support/windows_fixture.h"

#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
#include "game_server/lib/account_service.h"
#endif

namespace {

using network_test::FakeHttpLayer;
using nlohmann::json;

class ServerListManagerTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        global().config.set("CONFIG_SERVER_LIST_URL", "http://lists.test/serverlist");
        auto layer = std::make_unique<FakeHttpLayer>();
        // The pointer is taken before the move because the manager owns the layer afterwards; it
        // is valid only as long as the manager lives.
        http = layer.get();
        manager = std::make_unique<ServerListManager>(std::move(layer));
    }
    void TearDown() override {
        // Fixture members are destroyed after TearDown() has run, so the manager is released here,
        // ahead of the base fixture's teardown. From this point http dangles.
        manager.reset();
        WindowsTest::TearDown();
    }
    // Keeps the list's own iteration order, which the tests expect to be ascending by id, whatever
    // the order in the document.
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> found;
        for (const auto& [id, server] : *manager->getServerList()) found.push_back(id);
        return found;
    }

    FakeHttpLayer* http = nullptr;
    std::unique_ptr<ServerListManager> manager;
    std::vector<bool> results;
    // Records each outcome instead of only the last one, so comparing the whole vector also proves
    // how often the callback ran.
    std::function<void(bool)> callback = [this](bool ok) { results.push_back(ok); };
};

TEST_F(ServerListManagerTest, TheNewestServerIsTheLargestIdOfTheGroupWithTheSmallestIndex) {
    ASSERT_TRUE(manager->parse(R"({"server": [
        {"index": 2, "serverlist": [{"uniqueserverid": 30, "state": 4}, {"uniqueserverid": 11, "state": 1}]},
        {"index": 1, "serverlist": [{"uniqueserverid": 7, "state": "4", "servername": "Seven"},
                                    {"uniqueserverid": 9, "state": 2}]}]})"));
    EXPECT_TRUE(manager->isDone());
    // The group with index 1 stands second in the document but has the smallest index. Its largest
    // id is 9, so the larger ids 11 and 30 of the other group do not count.
    EXPECT_EQ(manager->newestServer(), 9);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{7, 9, 11, 30}));
    // State 4 marks a server as hot whether it is written as a number or as a string. Group 1
    // gives 7 and group 2 gives 30, hence 7 first.
    EXPECT_EQ(manager->hotServers(), (std::vector<std::int64_t>{7, 30})) << "in group order, largest id first";
    EXPECT_EQ(manager->getServerList()->at(7)["servername"], "Seven");
}

TEST_F(ServerListManagerTest, ListsWithoutOrderOrFirstGroupGiveNoNewestServer) {
    // The search does not move on to group 2, so server 5 is listed but is not the newest.
    ASSERT_TRUE(manager->parse(R"({"server": [{"index": 1}, {"index": 2, "serverlist": [{"uniqueserverid": 5}]}]})"));
    EXPECT_EQ(manager->newestServer(), 0) << "a first group without a list";
    ASSERT_TRUE(manager->parse(R"({"server": {"a": {"index": 1, "serverlist": [{"uniqueserverid": 5}]}}})"));
    EXPECT_EQ(manager->newestServer(), 0) << "groups in an object have no first";
    EXPECT_EQ(ids(), std::vector<std::int64_t>{5});
    ASSERT_TRUE(manager->parse(R"({"server": [{"index": 1, "serverlist": {"x": {"uniqueserverid": 6}}}]})"));
    EXPECT_EQ(manager->newestServer(), 0) << "servers in an object have no first";
    // Bad entries do not fail the document: the repeated id 4 is listed once, while the row
    // without an id, the bare 3, the "junk" group and the group without an index are dropped.
    ASSERT_TRUE(manager->parse(R"({"server": [{"index": 1, "serverlist": [{"uniqueserverid": 4},
        {"uniqueserverid": 4, "servername": "later"}, {"servername": "no id"}, 3]}, "junk", {"serverlist": []}]})"));
    EXPECT_EQ(ids(), std::vector<std::int64_t>{4});
    EXPECT_TRUE(logged("a server without a usable id; skipped"));
    EXPECT_TRUE(logged("a server group without a usable index; skipped"));
}

TEST_F(ServerListManagerTest, DocumentsWithoutAServerListFailAndKeepTheEarlierList) {
    for (const char* text : {R"({"groups": []})", R"({"server": 3})", R"({"server": "x"})", "[1, 2]", "not json", ""}) {
        EXPECT_FALSE(manager->parse(text)) << text;
        EXPECT_FALSE(manager->isDone());
    }
    ASSERT_TRUE(manager->parse(R"({"server": [{"index": 1, "serverlist": [{"uniqueserverid": 2}]}]})"));
    // A failed parse must not clear what an earlier one stored, so the manager stays done and
    // server 2 stays the newest.
    EXPECT_FALSE(manager->parse(R"({"server": null})"));
    EXPECT_TRUE(manager->isDone());
    EXPECT_EQ(manager->newestServer(), 2);
}

TEST_F(ServerListManagerTest, OneFetchAtATimeEachEndingInItsOwnCallback) {
    EXPECT_TRUE(manager->request(callback));
    // The refused callback would push two entries, so the single true expected after the answer
    // shows that it was neither called nor queued.
    EXPECT_FALSE(manager->request([this](bool) {
        results.push_back(true);
        results.push_back(true);
    }));
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->last().request.url, "http://lists.test/serverlist");
    EXPECT_EQ(http->last().request.method, engine::HttpMethod::Get);
    http->answer(http->last().id, 200, "", R"({"server": [{"index": 1, "serverlist": [{"uniqueserverid": 3}]}]})");
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(manager->isRequesting());

    struct Case {
        int status;  // 0: no answer
        std::string body;
    };
    // One case for each way to fail: no answer, an error status, and status 200 with a body that
    // parse() refuses. The requesting flag must drop after each, or the next round's request()
    // would be refused.
    for (const Case& c : {Case{0, ""}, Case{503, "{}"}, Case{200, R"({"server": 1})"}}) {
        results.clear();
        ASSERT_TRUE(manager->request(callback));
        if (c.status == 0)
            http->failWithoutAnswer(http->last().id);
        else
            http->answer(http->last().id, c.status, "", c.body);
        EXPECT_EQ(results, std::vector<bool>{false}) << c.status;
        EXPECT_FALSE(manager->isRequesting());
    }
    EXPECT_TRUE(logged("answered status 503"));
    EXPECT_TRUE(manager->isDone()) << "a failed fetch keeps the earlier list";
    EXPECT_EQ(manager->newestServer(), 3);
}

TEST_F(ServerListManagerTest, TheLastServerIsKeptInTheSettingsAcrossStarts) {
    EXPECT_EQ(manager->lastServerPort(), 8006);
    EXPECT_EQ(manager->lastServerIp(), "127.0.0.1") << "the configured test server";
    manager->saveLastServerPort(9100);
    manager->saveLastServerIp("10.0.0.2");
    EXPECT_EQ(manager->lastServerPort(), 9100);
    EXPECT_EQ(userdata_util::get_int(USERDATA_KEY_INT_LAST_SERVER_PORT), 9100);
    // A second manager shares no members with the first, so the values it returns must come from
    // the stored user data.
    ServerListManager next(std::make_unique<FakeHttpLayer>());
    EXPECT_EQ(next.lastServerPort(), 9100);
    EXPECT_EQ(next.lastServerIp(), "10.0.0.2");
}

TEST_F(ServerListManagerTest, TheWindowOpensOnceOnTheWindowLayerAndClosesByName) {
    runLobby();
    popwnd().open(WND_NAME::SERVERLIST_WND);
    popwnd()._render();
    auto wnd = manager->window();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->getParent(), layer(WND_LAYER).get());
    // Opening while the window is already there returns the existing one. The empty layer at the
    // end confirms that no second window was left behind.
    EXPECT_EQ(manager->_openWnd({}), wnd);
    popwnd().hide(WND_NAME::SERVERLIST_WND);
    EXPECT_FALSE(manager->window());
    EXPECT_TRUE(layer(WND_LAYER)->getChildren().empty());
}

#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
TEST_F(ServerListManagerTest, TheStandInServesTheDocument) {
    game_server::AccountServiceOptions options;
    // Port 0 lets the system pick a free port, so the URL can be built only after start(), from
    // service.port().
    options.port = 0;
    game_server::AccountService service(options);
    ASSERT_TRUE(service.start());
    global().config.set("CONFIG_SERVER_LIST_URL", "http://127.0.0.1:" + std::to_string(service.port()) + "/serverlist");
    auto engineLayer = std::make_unique<EngineHttpLayer>();
    // Taken before the layer moves into the manager, because the loop below has to pump the client
    // itself.
    engine::HttpClient& client = engineLayer->client();
    ServerListManager live(std::move(engineLayer));
    ASSERT_TRUE(live.request(callback));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Pumps on this thread until the callback has recorded a result. The ten-second deadline turns
    // a lost answer into a failed expectation instead of an endless loop.
    while (results.empty() && std::chrono::steady_clock::now() < deadline) {
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(live.newestServer(), 9);
    EXPECT_EQ(live.hotServers(), std::vector<std::int64_t>{7});
}
#endif

}  // namespace
