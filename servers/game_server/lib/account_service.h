#pragma once
// The stand-in account web service on plain HTTP: signed GET requests below /account/ that key a
// player account to a device and to its Google, Facebook and Game Center identities, and the
// server-list document at /serverlist.
//
// A request's query holds deviceid, then its own keys, then time and sign. The sign is HMAC-SHA256
// under the configured key, as lowercase hexadecimal, of the time and the request's signed values
// (decoded) joined with "&". Replies are {"result", "info"}; a refusal's info is an error number:
//   1 (as text) the sign does not match, or no key is configured;
//   2 a value is missing;
//   3 the identity is bound to no account (login, unbind);
//   4 the identity is bound to another account (bind).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace game_server {

// The sample server list: two groups, the one with index 1 listed second.
nlohmann::json sampleServerList();

struct AccountServiceOptions {
  std::uint16_t port = 18082;  // 0 = a free port
  std::string signKey;         // empty: every signed request is refused
  nlohmann::json serverList = sampleServerList();
};

// The service's own signature of a request.
std::string accountSign(std::string_view key, const std::vector<std::string>& values);
// Form decoding: "+" is a blank, "%XX" a byte; a malformed escape stays as it is.
std::string formDecode(std::string_view text);

class AccountService {
 public:
  struct Received {
    std::string path;
    std::string query;                                      // exactly as received
    std::vector<std::pair<std::string, std::string>> keys;  // decoded, in order
    bool signOk = false;
    bool orderOk = false;  // deviceid first, then the request's keys, then time and sign
  };

  explicit AccountService(AccountServiceOptions options);
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  bool start(std::string* error = nullptr);
  void stop();
  std::uint16_t port() const;

  std::vector<Received> received() const;
  // The next device login of this device reports it as old.
  void markOldDevice(const std::string& deviceId);
  // The account of a device, as a login reply's info carries it; null when it has none.
  nlohmann::json account(const std::string& deviceId) const;
  void setServerList(nlohmann::json document);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace game_server
