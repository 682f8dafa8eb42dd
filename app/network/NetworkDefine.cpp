#include "app/network/NetworkDefine.h"

#include "app/Global.h"

NetworkDefineTable NetworkDefine;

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
    NetworkDefine = NetworkDefineTable{};
    const std::string host = configIp();
    NetworkDefine.PATH_GAME.serverIp = host;
    NetworkDefine.PATH_AUTH.serverIp = host;
    NetworkDefine.PATH_BIND.serverIp = host;
    if (configHeader()) {
        NetworkDefine.PATH_GAME.serverPort = configuredInt("game_port", 80);
        NetworkDefine.PATH_AUTH.serverPort = configuredInt("auth_port", 443);
        NetworkDefine.PATH_BIND.serverPort = configuredInt("bind_port", 443);
        return;
    }
    const int port = randomFun();
    for (EndpointRecord* record : {&NetworkDefine.PATH_GAME, &NetworkDefine.PATH_AUTH, &NetworkDefine.PATH_BIND}) {
        record->serverPort = port;
        record->isSSL = false;
    }
}

}  // namespace NetworkConfig
