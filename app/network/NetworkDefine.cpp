#include "app/network/NetworkDefine.h"

#include "app/Global.h"

namespace NetworkConfig {
namespace {

// A deployment value, or the fallback when it is not configured.
int configuredInt(const char* key, int fallback) {
    const ConfigTable& config = global().config;
    return config.has(key) ? config.getInt(key, fallback) : fallback;
}
std::string configuredText(const char* key, const std::string& fallback) {
    const ConfigTable& config = global().config;
    return config.has(key) ? config.getString(key, fallback) : fallback;
}

}  // namespace

std::string configIp() {
    return configHeader() ? configuredText("game_host", "127.0.0.1") : configuredText("game_debug_host", "127.0.0.1");
}

bool configHeader() { return !global().DEBUG_; }

int randomFun() { return configuredInt("game_debug_port", 80); }

std::string caFile() { return configuredText("game_ca_file", ""); }

void init() {
    NetworkDefineTable table;
    const std::string host = configIp();
    table.PATH_GAME.serverIp = host;
    table.PATH_AUTH.serverIp = host;
    table.PATH_BIND.serverIp = host;
    if (configHeader()) {
        table.PATH_GAME.serverPort = configuredInt("game_port", 80);
        table.PATH_AUTH.serverPort = configuredInt("auth_port", 443);
        table.PATH_BIND.serverPort = configuredInt("bind_port", 443);
    } else {
        const int port = randomFun();
        for (EndpointRecord* record : {&table.PATH_GAME, &table.PATH_AUTH, &table.PATH_BIND}) {
            record->serverPort = port;
            record->isSSL = false;
        }
    }
    global().NetworkDefine = table;
}

}  // namespace NetworkConfig
