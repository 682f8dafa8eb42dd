#pragma once
// The game server's three endpoints (Global::NetworkDefine, a record of the run's registry), settled
// once per start by NetworkConfig::init(), and the transport's counting constants.
#include <string>

// Where a message is posted: https when isSSL, else http; the host, the port and the path.
struct EndpointRecord {
    bool isSSL = false;
    std::string serverIp;
    int serverPort = 0;
    std::string path;

    bool operator==(const EndpointRecord&) const = default;
};

// The three endpoint records, all on the one game host. Senders pass one of them with every message:
// PATH_AUTH for the device login, PATH_BIND for the two binding requests, PATH_GAME for the rest.
struct NetworkDefineTable {
    EndpointRecord PATH_GAME{false, "", 80, "/game"};
    EndpointRecord PATH_AUTH{true, "", 443, "/auth"};
    EndpointRecord PATH_BIND{true, "", 443, "/bind"};
};

// The start-up settings of the endpoints, from the run's configuration ("deployment" keys):
// - normal mode (Global DEBUG_ off): the host "game_host", the ports "game_port" (80), "auth_port" and
//   "bind_port" (443), and TLS for auth and bind;
// - debug mode (DEBUG_ on): the host "game_debug_host", every port "game_debug_port" (80), no TLS.
// "game_ca_file" names the certificate authorities the TLS endpoints must chain to (empty: the
// system's).
namespace NetworkConfig {
// Settles the run's three records from the configuration and the mode.
void init();
// The host of the mode.
std::string configIp();
// True in normal mode: the ports and TLS of the configuration apply.
bool configHeader();
// The port of every endpoint in debug mode.
int randomFun();
// The certificate-authority file for TLS endpoints.
std::string caFile();
}  // namespace NetworkConfig

// ---- transport constants ----
// Seconds a post may take, and the tick count an unanswered request may reach (it times out on the
// 21st tick after its post).
inline constexpr int TIME_OUT = 20;
// Posts a retry waits for.
inline constexpr int HTTP_RETRY_DELAY_TIME = 1;
// A 401 within this many seconds of the last post means the account is in use elsewhere.
inline constexpr long long ALREADY_LOGGED_WINDOW_S = 300;
// The ids of the messages that never show the waiting spinner: the device login, the spin, the bonus
// game's information and play, and the lottery play.
inline constexpr int SPINNER_FREE_MSGIDS[] = {4, 34, 46, 49, 64};
