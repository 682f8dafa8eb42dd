/*
 * Checks how NetworkConfig::init() turns the deployment table and the debug flag into the game,
 * auth and bind endpoint records. Each test fills the global config first, then calls init() and
 * compares the records it left in the global state.
 */
#include "app/network/NetworkDefine.h"
#include "app/Global.h"

#include <gtest/gtest.h>

#include "support/network_fixture.h"

namespace {

class NetworkConfigTest : public network_test::NetworkTest {
protected:
    void configure(const nlohmann::json& deployment) { global().config = ConfigTable(deployment); }
};

TEST_F(NetworkConfigTest, NormalModeUsesTheGameHostTheConfiguredPortsAndTls) {
    configure({{"game_host", "play.test"},
               {"game_debug_host", "dev.test"},
               {"game_port", 18081},
               {"auth_port", 18443},
               {"game_ca_file", "/etc/ca.pem"}});
    // A leftover host shows that init() overwrites a record that is already filled in.
    global().NetworkDefine.PATH_GAME.serverIp = "stale";
    NetworkConfig::init();
    EXPECT_EQ(global().NetworkDefine.PATH_GAME, (EndpointRecord{false, "play.test", 18081, "/game"}));
    EXPECT_EQ(global().NetworkDefine.PATH_AUTH, (EndpointRecord{true, "play.test", 18443, "/auth"}));
    // No bind_port is configured above, so the bind record is expected to fall back to 443.
    EXPECT_EQ(global().NetworkDefine.PATH_BIND, (EndpointRecord{true, "play.test", 443, "/bind"}));
    EXPECT_EQ(NetworkConfig::caFile(), "/etc/ca.pem");
    EXPECT_TRUE(NetworkConfig::configHeader());
}

TEST_F(NetworkConfigTest, DebugModeUsesTheDebugHostOnPlainPort80) {
    configure({{"game_host", "play.test"}, {"game_debug_host", "dev.test"}, {"auth_port", 18443}});
    // Must be set before init(), which picks host, port and TLS from it; the configured auth_port
    // 18443 then gives way to 80.
    global().DEBUG_ = true;
    NetworkConfig::init();
    for (const auto* record :
         {&global().NetworkDefine.PATH_GAME, &global().NetworkDefine.PATH_AUTH, &global().NetworkDefine.PATH_BIND}) {
        EXPECT_FALSE(record->isSSL) << record->path;
        EXPECT_EQ(record->serverIp, "dev.test");
        EXPECT_EQ(record->serverPort, 80);
    }
    EXPECT_EQ(global().NetworkDefine.PATH_BIND.path, "/bind");
}

}  // namespace
