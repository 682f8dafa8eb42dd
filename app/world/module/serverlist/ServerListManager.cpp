/*
 * Fetches the server-list document over HTTP, indexes its servers by id, and keeps the last chosen
 * address and port in the settings store. A response goes from the completion function in request
 * to parse and then to procData, which refills the server map, the hot list and the newest id.
 * m_isReq allows one fetch at a time, and the life token stops a late response from touching a
 * destroyed manager. A document that is refused on the way leaves the earlier list in place.
 */
#include "app/world/module/serverlist/ServerListManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/serverlist/ServerDataHelper.h"
#include "app/world/module/serverlist/ServerListWnd.h"
#include "engine/base/log.h"

namespace {

using nlohmann::json;

// A number, or a text holding one.
std::optional<double> numberOf(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    double number = 0;
    // from_chars throws nothing and skips no blanks, so the whole text must be the number: "12"
    // gives 12, while "12a" and " 12" are refused. The finite check below also drops texts such as
    // "inf".
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A server id: a whole number (or a text holding one).
std::optional<std::int64_t> serverId(const json& server) {
    const std::optional<double> id = numberOf(ServerDataHelper::id(server));
    // Ids pass through a double. 9.0e15 lies just below 2^53, so an accepted whole number is exact
    // and the cast cannot overflow; 1001.5 is refused.
    if (!id || std::trunc(*id) != *id || std::abs(*id) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(*id);
}

std::string defaultServerIp() {
    return Global::hasCurrent() ? global().config.getString("CONFIG_TEST_SERVER_IP") : std::string();
}

}  // namespace

ServerListManager::ServerListManager() : ServerListManager(std::make_unique<EngineHttpLayer>()) {}

ServerListManager::ServerListManager(std::unique_ptr<HttpLayer> layer) : http_(std::move(layer)) {
    // The stored choice comes first; the configured address and kDefaultServerPort are the
    // defaults handed to the store.
    m_lastServerIp = userdata_util::get_str(USERDATA_KEY_STR_LAST_SERVER_IP, defaultServerIp());
    m_lastServerPort = userdata_util::get_int(USERDATA_KEY_INT_LAST_SERVER_PORT, kDefaultServerPort);
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(
            WND_NAME::SERVERLIST_WND, life_,
            {[this](const WndArgs& args) { return _openWnd(args); }, [this](const WndArgs& args) { _closeWnd(args); }});
    });
}

ServerListManager::~ServerListManager() = default;

void ServerListManager::saveLastServerIp(const std::string& ip) {
    m_lastServerIp = ip;
    userdata_util::save_str(USERDATA_KEY_STR_LAST_SERVER_IP, ip);
}

void ServerListManager::saveLastServerPort(int port) {
    m_lastServerPort = port;
    userdata_util::save_int(USERDATA_KEY_INT_LAST_SERVER_PORT, port);
}

bool ServerListManager::request(std::function<void(bool ok)> callback) {
    // A caller turned away here never has its callback run, so it must look at the return value.
    if (m_isReq) return false;
    // Set before send, so that a layer which completes at once can clear it again.
    m_isReq = true;
    engine::HttpRequest get;
    get.method = engine::HttpMethod::Get;
    get.url = Global::hasCurrent() ? global().config.getString("CONFIG_SERVER_LIST_URL") : std::string();
    auto alive = life_.watch();
    get.onComplete = [this, alive, callback = std::move(callback)](const engine::HttpResponse& response) {
        // This check must come before any member is used, because the response can arrive after
        // the manager is gone.
        if (alive.expired()) return;
        // Cleared before the callback runs, so the callback may start another request.
        m_isReq = false;
        // Stays false when no answer came, when the status is not 200, or when the body is refused
        // by parse.
        bool ok = false;
        if (response.answered() && response.status != 200)
            engine::logWarning("the server list answered status " + std::to_string(response.status));
        else if (response.answered())
            ok = parse(response.body);
        if (callback) callback(ok);
    };
    http_->send(std::move(get));
    return true;
}

bool ServerListManager::parse(std::string_view text) {
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object and so fails the next check.
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object()) return false;
    auto servers = document.find("server");
    // A missing "server" is passed on as null, which procData refuses.
    return procData(servers == document.end() ? json() : *servers);
}

bool ServerListManager::procData(const json& groupServerInfoList) {
    // Refused before any member changes, which is what keeps the earlier list.
    if (!groupServerInfoList.is_array() && !groupServerInfoList.is_object()) return false;

    // The pointers refer into groupServerInfoList and are valid only during this call.
    struct Group {
        double index;
        const json* servers;
    };
    std::vector<Group> groups;
    for (const json& group : groupServerInfoList) {
        const std::optional<double> index = group.is_object() ? numberOf(group.value("index", json())) : std::nullopt;
        if (!index) {
            engine::logWarning("a server group without a usable index; skipped");
            continue;
        }
        auto list = group.find("serverlist");
        // A group without a "serverlist" keeps its place with a null pointer. If it sorts first,
        // no server counts as newest and m_newserver stays 0.
        groups.push_back({*index, list == group.end() ? nullptr : &*list});
    }
    // An object in place of the list has no order and so no first group.
    const bool ordered = groupServerInfoList.is_array();
    // The sort is stable, so groups with equal indexes stay in document order.
    if (ordered)
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Group& a, const Group& b) { return a.index < b.index; });

    // Filled aside and moved into m_serverData at the end, whereas the hot list and newest id are
    // reset and refilled in place.
    std::map<std::int64_t, json> serverData;
    m_hotservers.clear();
    m_newserver = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const json* list = groups[g].servers;
        if (!list || (!list->is_array() && !list->is_object())) continue;
        std::vector<std::pair<std::int64_t, const json*>> servers;
        for (const json& server : *list) {
            const std::optional<std::int64_t> id = serverId(server);
            if (!id) {
                engine::logWarning("a server without a usable id; skipped");
                continue;
            }
            servers.emplace_back(*id, &server);
        }
        // Descending by id: 3, 12, 7 becomes 12, 7, 3, which puts the largest id at s == 0. A list
        // given as an object is left unsorted and names no newest server.
        if (list->is_array())
            std::stable_sort(servers.begin(), servers.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t s = 0; s < servers.size(); ++s) {
            const auto& [id, server] = servers[s];
            // When an id occurs more than once, the record met last stays in the map.
            serverData[id] = *server;
            // A missing or unreadable state is an empty optional and compares unequal; the text
            // "4" counts as hot just like the number 4.
            if (numberOf(ServerDataHelper::state(*server)) == double(SERVER_STATE_HOT)) m_hotservers.push_back(id);
            if (ordered && g == 0 && list->is_array() && s == 0) m_newserver = id;
        }
    }
    // From here on isDone is true, even if the document held no usable server.
    m_serverData = std::move(serverData);
    return true;
}

std::shared_ptr<BaseWnd> ServerListManager::_openWnd(const WndArgs&) {
    return m_wnd.open(WND_LAYER, WND_NAME::SERVERLIST_WND, [] { return engine::Node::create<ServerListWnd>(); });
}

void ServerListManager::_closeWnd(const WndArgs&) { m_wnd.close(); }
