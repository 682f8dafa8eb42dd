#include "game_server/lib/account_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/listener_setup.h"

namespace game_server {
namespace {

using nlohmann::json;

// An empty identity string means that the account is not bound to that network; login, check and
// unbind rely on it.
struct Account {
  long long uid = 0;
  std::string gmail, gid, fbid, fbname, gcid, gcname;
  bool olddevice = false;
};

// Shared by the login replies and account(), so both carry the same record. The old-device flag
// goes out as the text "1" or "0", while uid stays a number.
json accountJson(const Account& a) {
  return {{"uid", a.uid},
          {"gmail", a.gmail},
          {"gid", a.gid},
          {"fbid", a.fbid},
          {"fbname", a.fbname},
          {"gamecenterid", a.gcid},
          {"gamecentername", a.gcname},
          {"olddevice", a.olddevice ? "1" : "0"}};
}

// A null info leaves the key out altogether, so a successful bind is answered with {"result":"ok"}
// alone.
json ok(json info = nullptr) {
  json reply = {{"result", "ok"}};
  if (!info.is_null()) reply["info"] = std::move(info);
  return reply;
}
json refusal(json info) { return {{"result", "error"}, {"info", std::move(info)}}; }

// The request's own keys in their order, and its signed values (the device id by name).
struct Route {
  // Expected between deviceid and time, in exactly this order.
  std::vector<std::string> keys;
  // Values that follow the time in the signed text, in this order, which may differ from the
  // query's. fbname and name are sent with a bind but are not signed.
  std::vector<std::string> signedKeys;
};

// For /account/googlelogin the query runs deviceid, gmail, gid, time, sign, while the signed text
// is time&gmail&deviceid&gid. start registers its handlers from this table, so serve finds a route
// for each path it is called with; a new entry also needs its case in answer, which treats what is
// left over as /account/olddevice.
const std::map<std::string, Route>& routes() {
  static const std::map<std::string, Route> table = {
      {"/account/devicelogin", {{}, {"deviceid"}}},
      {"/account/googlelogin", {{"gmail", "gid"}, {"gmail", "deviceid", "gid"}}},
      {"/account/fblogin", {{"fbid"}, {"fbid", "deviceid"}}},
      {"/account/gclogin", {{"id"}, {"id", "deviceid"}}},
      {"/account/checkgooglebind", {{"gmail", "gid"}, {"gmail", "deviceid", "gid"}}},
      {"/account/checkfbbind", {{"fbid"}, {"fbid", "deviceid"}}},
      {"/account/checkgcbind", {{"id"}, {"id", "deviceid"}}},
      {"/account/googlebind", {{"gmail", "gid"}, {"gmail", "deviceid", "gid"}}},
      {"/account/fbbind", {{"fbid", "fbname"}, {"fbid", "deviceid"}}},
      {"/account/gcbind", {{"id", "name"}, {"id", "deviceid"}}},
      {"/account/googleunbind", {{}, {"deviceid"}}},
      {"/account/fbunbind", {{}, {"deviceid"}}},
      {"/account/gcunbind", {{}, {"deviceid"}}},
      {"/account/new", {{}, {"deviceid"}}},
      {"/account/olddevice", {{}, {"deviceid"}}},
  };
  return table;
}

// Cuts at "&" and "=" before decoding, so an escaped separator stays inside its value:
// "a=1&b=x%26y" gives (a, 1) and (b, x&y). A part without "=" gets an empty value, "a&&b" yields a
// pair with an empty key in the middle, and a trailing "&" adds nothing.
std::vector<std::pair<std::string, std::string>> splitQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    const std::size_t eq = part.find('=');
    pairs.emplace_back(formDecode(part.substr(0, eq)),
                       eq == std::string_view::npos ? "" : formDecode(part.substr(eq + 1)));
    // After the last part amp is npos, and npos + 1 wraps to 0: nothing would be removed and the
    // loop would not end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

}  // namespace

// One state is text and the others are numbers, so a reader of this document has to accept both.
json sampleServerList() {
  return json::parse(R"({"server": [
    {"index": 2, "serverlist": [
      {"uniqueserverid": 3, "servername": "Coral", "domain": "127.0.0.1", "game_port": 8006, "state": 1,
       "maintained_str": ""}]},
    {"index": 1, "serverlist": [
      {"uniqueserverid": 7, "servername": "Harbor", "domain": "127.0.0.1", "game_port": 8006, "state": "4",
       "maintained_str": ""},
      {"uniqueserverid": 9, "servername": "Lagoon", "domain": "127.0.0.1", "game_port": 8007, "state": 2,
       "maintained_str": "back at noon"}]}]})");
}

// Joins the values with "&", so {"5", "d1"} is signed as "5&d1", and writes the 32 digest bytes as
// 64 digits. The result is empty when HMAC fails.
std::string accountSign(std::string_view key, const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "&" : "") + values[i];
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  static const unsigned char kNoKey = 0;
  // The data pointer of an empty view may be null, so an empty key passes the address of a real
  // byte instead; with length 0 that byte is not read.
  const void* keyBytes = key.empty() ? static_cast<const void*>(&kNoKey) : key.data();
  if (!HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), digest, &length)) {
    return {};
  }
  std::string hex;
  static const char* kDigits = "0123456789abcdef";
  // The high half of each byte comes first: 0xa7 becomes "a7".
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// "a%2Bb+c" becomes "a+b c". A "%" counts as an escape only when two hexadecimal digits follow, so
// "100%" and "%4" come out unchanged.
std::string formDecode(std::string_view text) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      // Skips the two digits; the loop's own step moves past the "%".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct AccountService::Impl {
  explicit Impl(AccountServiceOptions given) : options(std::move(given)) {}

  AccountServiceOptions options;
  httplib::Server server;
  std::thread thread;
  std::uint16_t port = 0;

  // Guards everything below it and options.serverList. The sign key and the port are read without
  // it, as they do not change once the service is listening.
  mutable std::mutex mutex;
  std::map<std::string, Account> accounts;  // by device id
  // Marks waiting for the device's next login. Only the presence of a key counts.
  std::map<std::string, bool> oldDevices;
  // Only ever counts up, so an account made again for the same device gets a new uid.
  long long nextUid = 1001;
  std::vector<Received> received;

  // Finds or makes the device's account; the caller holds the mutex. The reference survives later
  // insertions, since a std::map does not move its elements.
  Account& accountOf(const std::string& deviceId) {
    auto found = accounts.find(deviceId);
    if (found != accounts.end()) return found->second;
    Account& made = accounts[deviceId];
    made.uid = nextUid++;
    return made;
  }
  // Searches the accounts for one whose chosen field equals the value. Callers rule out an empty
  // value first, because it would match an account that is not bound.
  const Account* boundTo(std::string Account::*field, const std::string& value) const {
    for (const auto& [device, account] : accounts) {
      if (account.*field == value) return &account;
    }
    return nullptr;
  }

  // Called under the mutex and only after serve has accepted the key order, so each key of the
  // route is present and the at() calls below find theirs.
  json answer(const std::string& path, const std::map<std::string, std::string>& values) {
    const std::string& device = values.at("deviceid");
    if (path == "/account/devicelogin") {
      Account& account = accountOf(device);
      // The erase uses up the mark, but the flag it sets stays on the account for later logins.
      if (oldDevices.erase(device)) account.olddevice = true;
      return ok(accountJson(account));
    }
    struct Identity {
      const char* login;
      const char* check;
      const char* bind;
      const char* unbind;
      std::string Account::*id;
      const char* idKey;
    };
    // One row for each network lets the same four cases serve them all; the member pointer selects
    // the field that holds the identity.
    static const Identity identities[] = {
        {"/account/googlelogin", "/account/checkgooglebind", "/account/googlebind", "/account/googleunbind",
         &Account::gid, "gid"},
        {"/account/fblogin", "/account/checkfbbind", "/account/fbbind", "/account/fbunbind", &Account::fbid, "fbid"},
        {"/account/gclogin", "/account/checkgcbind", "/account/gcbind", "/account/gcunbind", &Account::gcid, "id"},
    };
    for (const Identity& identity : identities) {
      auto value = values.find(identity.idKey);
      // Stays empty for requests that carry no such key, such as an unbind.
      const std::string id = value == values.end() ? std::string() : value->second;
      if (path == identity.login) {
        // A login by identity makes no account, and the one it returns may belong to a different
        // device than the one asking.
        const Account* bound = id.empty() ? nullptr : boundTo(identity.id, id);
        return bound ? ok(accountJson(*bound)) : refusal(3);
      }
      if (path == identity.check) {
        return ok(!id.empty() && boundTo(identity.id, id) ? "1" : "0");
      }
      if (path == identity.bind) {
        const Account* bound = id.empty() ? nullptr : boundTo(identity.id, id);
        Account& mine = accountOf(device);
        // Binding an identity again to the account that already has it is accepted; only another
        // device's account causes the refusal.
        if (bound && bound != &mine) return refusal(4);
        mine.*identity.id = id;
        if (identity.id == &Account::gid) mine.gmail = values.at("gmail");
        if (identity.id == &Account::fbid) mine.fbname = values.at("fbname");
        if (identity.id == &Account::gcid) mine.gcname = values.at("name");
        return ok();
      }
      if (path == identity.unbind) {
        Account& mine = accountOf(device);
        if ((mine.*identity.id).empty()) return refusal(3);
        mine.*identity.id = "";
        return ok();
      }
    }
    if (path == "/account/new") {
      // Erasing first makes accountOf build a fresh account: a device with uid 1001 gets 1002 if
      // no other account was made since. The old account's bindings go with it.
      accounts.erase(device);
      return ok({{"uid", accountOf(device).uid}});
    }
    accountOf(device).olddevice = true;  // /account/olddevice
    return ok();
  }

  // Takes the query from the raw target because httplib keeps its parsed parameters in a multimap,
  // which loses the order that is checked here.
  void serve(const httplib::Request& request, httplib::Response& response) {
    const std::size_t mark = request.target.find('?');
    Received entry;
    entry.path = request.path;
    entry.query = mark == std::string::npos ? "" : request.target.substr(mark + 1);
    entry.keys = splitQuery(entry.query);
    const Route& route = routes().at(entry.path);

    // For /account/fbbind this is deviceid, fbid, fbname, time, sign. A missing, extra, repeated
    // or misplaced key makes the comparison fail.
    std::vector<std::string> expectedOrder{"deviceid"};
    expectedOrder.insert(expectedOrder.end(), route.keys.begin(), route.keys.end());
    expectedOrder.push_back("time");
    expectedOrder.push_back("sign");
    std::vector<std::string> order;
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : entry.keys) {
      order.push_back(key);
      values.emplace(key, value);
    }
    entry.orderOk = order == expectedOrder;

    json reply;
    // A key may be present with an empty value, so the device id and the time are also checked for
    // content.
    const bool complete = entry.orderOk && !values["deviceid"].empty() && !values["time"].empty();
    if (complete) {
      std::vector<std::string> signedValues{values["time"]};
      for (const std::string& key : route.signedKeys) signedValues.push_back(values[key]);
      entry.signOk = !options.signKey.empty() && accountSign(options.signKey, signedValues) == values["sign"];
    }
    // Held over both the answer and the log entry, so the log lists requests in the order in which
    // they took effect.
    std::lock_guard lock(mutex);
    if (!complete) {
      reply = refusal(2);
    } else if (!entry.signOk) {
      reply = refusal("1");
    } else {
      reply = answer(entry.path, values);
    }
    // Has to come after answer, which still reads entry.path.
    received.push_back(std::move(entry));
    response.set_content(reply.dump(), "application/json");
  }
};

AccountService::AccountService(AccountServiceOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// A std::thread destroyed while still joinable ends the program, so the listener is joined before
// Impl goes.
AccountService::~AccountService() { stop(); }

// On a failed bind it fills *error and returns false before a thread exists, so a later stop has
// nothing to do.
bool AccountService::start(std::string* error) {
  Impl& im = *impl_;
  for (const auto& [path, route] : routes()) {
    im.server.Get(path,
                  [&im](const httplib::Request& request, httplib::Response& response) { im.serve(request, response); });
  }
  im.server.Get("/serverlist", [&im](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(im.mutex);
    response.set_content(im.options.serverList.dump(), "application/json");
  });
  stand_in::setUpListener(im.server);
  // Both branches yield the bound port or -1: with port 0 the system picks one, otherwise
  // bind_to_port's yes or no is turned into the port number.
  const int bound = im.options.port == 0
                        ? im.server.bind_to_any_port("127.0.0.1")
                        : (im.server.bind_to_port("127.0.0.1", im.options.port) ? im.options.port : -1);
  if (bound <= 0) {
    if (error) *error = "the account service cannot listen on port " + std::to_string(im.options.port);
    return false;
  }
  im.port = static_cast<std::uint16_t>(bound);
  im.thread = std::thread([&im] { im.server.listen_after_bind(); });
  // httplib's stop acts only on a running server, so a stop straight after start could otherwise
  // come too early and then wait on the join. The wait here lasts five seconds at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!im.server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Does nothing when the service was not started or has already been stopped, so calling it before
// the destructor does is fine.
void AccountService::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

std::uint16_t AccountService::port() const { return impl_->port; }

// Returns a copy made under the lock, so the caller can read it while requests keep arriving.
std::vector<AccountService::Received> AccountService::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

// Only leaves a mark; it makes no account, so account() can still return null afterwards.
void AccountService::markOldDevice(const std::string& deviceId) {
  std::lock_guard lock(impl_->mutex);
  impl_->oldDevices[deviceId] = true;
}

// Uses find rather than accountOf, so that asking does not create an account.
json AccountService::account(const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->accounts.find(deviceId);
  return found == impl_->accounts.end() ? json() : accountJson(found->second);
}

// The /serverlist handler takes the same lock, so a reply holds either the old document or the new
// one in full.
void AccountService::setServerList(json document) {
  std::lock_guard lock(impl_->mutex);
  impl_->options.serverList = std::move(document);
}

}  // namespace game_server
