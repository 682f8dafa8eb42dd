#pragma once
// The server list (Global::serverListMgr): the last chosen game server (address and port) kept in
// the settings store, the fetch of the server-list document from CONFIG_SERVER_LIST_URL with its parse
// and indexing, and the registration of the server-list window.
//
// The document is one object whose "server" array holds groups ("index", "serverlist"); within the
// group with the smallest index the server with the largest "uniqueserverid" is the newest.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/network/HttpLayer.h"
#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"

class BaseWnd;
class ServerListWnd;

class ServerListManager : public BaseManager {
public:
    static constexpr int SERVER_STATE_STOP = 0;
    static constexpr int SERVER_STATE_NOR = 1;
    static constexpr int SERVER_STATE_MAINTAINED = 2;
    static constexpr int SERVER_STATE_TEST = 3;
    static constexpr int SERVER_STATE_HOT = 4;
    static constexpr int kDefaultServerPort = 8006;

    // Reads the last chosen server and registers the server-list window; fetches with the engine's
    // HTTP client.
    ServerListManager();
    // Tests: another HTTP layer.
    explicit ServerListManager(std::unique_ptr<HttpLayer> layer);
    ~ServerListManager() override;

    const std::string& lastServerIp() const { return m_lastServerIp; }
    int lastServerPort() const { return m_lastServerPort; }
    void saveLastServerIp(const std::string& ip);
    void saveLastServerPort(int port);

    // Starts the fetch; false, and nothing else happens, while one is in flight. `callback` gets true
    // when the document arrived and parsed.
    bool request(std::function<void(bool ok)> callback);
    bool isDone() const { return m_serverData.has_value(); }
    // Parses a server-list document into the manager.
    bool parse(std::string_view text);
    // Sorts and indexes the groups of the "server" value; false (the earlier list kept) when it is
    // neither an array nor an object.
    bool procData(const nlohmann::json& groupServerInfoList);
    // The parsed servers by id; absent until a parse succeeded.
    const std::optional<std::map<std::int64_t, nlohmann::json>>& getServerList() const { return m_serverData; }
    void getHotServer() const {}

    std::shared_ptr<BaseWnd> _openWnd(const WndArgs& args);
    void _closeWnd(const WndArgs& args);

    // ---- state ----
    bool isRequesting() const { return m_isReq; }
    std::int64_t newestServer() const { return m_newserver; }
    const std::vector<std::int64_t>& hotServers() const { return m_hotservers; }
    std::shared_ptr<ServerListWnd> window() { return m_wnd.get(); }

private:
    KeptWnd<ServerListWnd> m_wnd;
    bool m_isReq = false;
    std::optional<std::map<std::int64_t, nlohmann::json>> m_serverData;
    std::int64_t m_newserver = 0;
    std::vector<std::int64_t> m_hotservers;
    std::string m_lastServerIp;
    int m_lastServerPort = kDefaultServerPort;
    std::unique_ptr<HttpLayer> http_;
    LifeToken life_;
};
