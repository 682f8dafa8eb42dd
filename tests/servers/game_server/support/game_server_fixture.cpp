/*
 * Starts a game server inside the test process and carries requests to it and replies back. A
 * message passes from post(), which adds the next serial and the signed headers, to postBytes(),
 * which sends it raw and decodes the reply. That decoding is written out here, so an error in the
 * server's own framing cannot hide itself. The control channel goes through an ordinary HTTP
 * client and uses no serial. startServer() has to come before the other calls, as they use the
 * server pointer without checking it.
 */
#include "game_server_fixture.h"

#include <zlib.h>

#include "raw_http.h"

namespace game_server_test {
namespace {

// The output buffer is fixed at 1 MiB. Data that is damaged or inflates to more gives an empty
// string, which then fails to parse as JSON, so the caller rejects the packet.
std::string inflateByHand(const std::string& stored) {
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stored.data()),
                 static_cast<uLong>(stored.size())) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace

const nlohmann::json kLobbyRequest = {{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}};
// The gold field is the stake in hexadecimal: 0x384 is 900, that is 9 lines at 100 each.
const nlohmann::json kSpin1001Request = {{"msgid", 34},     {"msgname", "user_theme_spin_c2s"},
                                         {"themeid", 1001}, {"gold", "0x0000000000000384"},
                                         {"lines", 9},      {"bet", 100},
                                         {"isfree", 0}};

game_server::ServerOptions playingOptions(std::uint64_t seed, const std::filesystem::path& stateFile) {
  const std::string source = LUMATIDE_TEST_SOURCE_DIR;
  game_server::ServerOptions options;
  options.dataDir = source + "/assets/data";
  options.themesDir = source + "/assets/themes";
  options.seed = seed;
  options.stateFile = stateFile;
  return options;
}

// A packet is the letter 'j' followed by units of a two-byte big-endian length, a flag byte and
// the body; the length leaves out the flag. For a body of "{}" the length is 2, and the offset
// goes from 1 to 4 and then to 6. One bad unit drops the messages decoded before it too.
std::vector<nlohmann::json> decodeReplyByHand(const std::string& packet) {
  std::vector<nlohmann::json> messages;
  if (packet.empty() || packet[0] != 'j') {
    return {};
  }
  std::size_t offset = 1;
  while (offset < packet.size()) {
    // The bounds checks subtract from the packet size. The offset never passes the end, so the
    // unsigned subtraction cannot wrap.
    if (packet.size() - offset < 3) {
      return {};
    }
    const std::size_t length =
        static_cast<unsigned char>(packet[offset]) * 256u + static_cast<unsigned char>(packet[offset + 1]);
    const bool zipped = packet[offset + 2] == 'z';
    offset += 3;
    if (packet.size() - offset < length) {
      return {};
    }
    const std::string stored = packet.substr(offset, length);
    offset += length;
    auto message = nlohmann::json::parse(zipped ? inflateByHand(stored) : stored, nullptr, false);
    if (!message.is_object()) {
      return {};
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

void GameServerFixture::SetUp() {}

void GameServerFixture::TearDown() {
  // Null when a test did not start a server through the fixture.
  if (server_) {
    server_->stop();
  }
}

// Overwrites the caller's ports, certificate folder and verbosity, while the seed, state file,
// fixture and rules pass through. Since the certificate folder stays the same, a restart finds the
// earlier set. The assertion at the end marks the test as failed but returns from this function
// alone, so the calling test runs on.
void GameServerFixture::startServer(game_server::ServerOptions options) {
  options.gamePort = 0;
  options.authPort = 0;
  options.certDir = folder_.path() / "certs";
  options.verbose = false;
  server_ = std::make_unique<game_server::GameServer>(std::move(options));
  std::string error;
  ASSERT_TRUE(server_->start(&error)) << error;
}

std::unique_ptr<httplib::Client> GameServerFixture::gameClient() {
  auto client = std::make_unique<httplib::Client>("http://127.0.0.1:" + std::to_string(server_->gamePort()));
  client->set_read_timeout(10, 0);
  return client;
}

std::unique_ptr<httplib::Client> GameServerFixture::tlsClient(const std::string& host) {
  auto client = std::make_unique<httplib::Client>("https://" + host + ":" + std::to_string(server_->authPort()));
  client->set_ca_cert_path(server_->certificates().authority.c_str());
  // The host name is checked as well, so `host` must be one that the certificate covers.
  client->enable_server_certificate_verification(true);
  client->set_read_timeout(10, 0);
  return client;
}

Exchange GameServerFixture::postBytes(const std::string& path, const std::string& packet,
                                      const std::vector<std::pair<std::string, std::string>>& headers) {
  // Raw, so the header lines go out in the order given, as the client sends them.
  const bool plain = path == "/game";
  const std::uint16_t port = plain ? server_->gamePort() : server_->authPort();
  const auto response =
      rawExchange(port, rawPost(path, port, headers, packet), plain ? "" : server_->certificates().authority.string());
  Exchange exchange;
  // No answer leaves the status at 0 and the messages empty, so callers must test for that before
  // taking the first message.
  if (!response) {
    return exchange;
  }
  exchange.status = response->status();
  exchange.serialHeader = response->exactHeader("serial");
  exchange.body = response->body;
  exchange.messages = decodeReplyByHand(response->body);
  return exchange;
}

Exchange GameServerFixture::post(const std::string& path, const nlohmann::json& message, const SessionKeys& signWith,
                                 const std::string& sessionHeader) {
  // The serial is used up even when no answer comes.
  return postBytes(path, requestPacket(message), protocolHeaders(nextSerial_++, signWith, sessionHeader));
}

SessionKeys GameServerFixture::login(const std::string& deviceId) {
  const Exchange exchange = post("/auth", {{"msgid", 4},
                                           {"msgname", "user_login_c2s"},
                                           {"deviceid", deviceId},
                                           {"devicename", "desk"},
                                           {"osversion", ""},
                                           {"ostype", "linux"}});
  SessionKeys keys;
  if (exchange.messages.empty()) {
    ADD_FAILURE() << "the login was not answered";
    return keys;
  }
  // The credentials arrive as key and value pairs in any order: 5003 carries the session id and
  // 5004 the signing key. Other entries are skipped, and a missing one leaves its field at the
  // default.
  for (const auto& entry : exchange.messages.front().value("accinfo", nlohmann::json::array())) {
    if (entry.value("key", 0) == 5003) {
      keys.id = entry.value("value", "");
    } else if (entry.value("key", 0) == 5004) {
      keys.key = entry.value("value", "");
    }
  }
  return keys;
}

nlohmann::json GameServerFixture::control(const nlohmann::json& command) {
  const auto result = gameClient()->Post("/__control", command.dump(), "application/json");
  if (!result) {
    ADD_FAILURE() << "the control channel did not answer";
    return nullptr;
  }
  // A body that is not JSON comes back as a discarded value, not as an exception.
  return nlohmann::json::parse(result->body, nullptr, false);
}

}  // namespace game_server_test
