// Device login (auth endpoint) and lobby entry (game endpoint).
#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

// Key ids of the login reply's accinfo entries.
constexpr int kLoginTimeKey = 3003;
constexpr int kSessionIdKey = 5003;
constexpr int kSecretKeyKey = 5004;

// Reason ids of failed answers.
constexpr int kInputFormatError = 4;
constexpr int kAccountError = 5;

// The reply holds nothing but the reason id, so the client can tell failures apart only by that
// number.
nlohmann::json failed(std::string_view name, int reason) { return makeMessage(name, {{"reasonid", reason}}); }

// One entry for each account in the archive, in the archive's order; an archive without accounts
// gives an empty list, not null.
nlohmann::json platformInfos(const Archive& archive) {
  auto list = nlohmann::json::array();
  for (const auto& account : archive.accounts) {
    list.push_back({{"opentype", account.opentype},
                    {"userid", account.userid},
                    {"img", account.img},
                    {"username", account.username}});
  }
  return list;
}

// The archive is fetched and stamped before the session is opened, and the reply then joins the
// two: id, secret key and login time from the session, accounts from the archive.
std::vector<nlohmann::json> userLogin(HandlerContext& context) {
  const auto& message = context.message;
  // A missing deviceid becomes null here and so fails the string test below, as a number would,
  // instead of throwing.
  const auto deviceId = message.value("deviceid", nlohmann::json());
  if (!deviceId.is_string() || deviceId.get_ref<const std::string&>().empty()) {
    return {failed("user_login_failed_s2c", kInputFormatError)};
  }
  Archive& archive = context.accounts.archiveForDevice(deviceId.get<std::string>());
  // The reference leads to the stored archive, so the time is kept there and not in a copy.
  archive.lastLoginTime = context.now;
  const Session& session = context.accounts.openSession(deviceId.get<std::string>(), context.now);
  nlohmann::json accinfo = nlohmann::json::array({
      {{"key", kSessionIdKey}, {"value", session.id}},
      {{"key", kSecretKeyKey}, {"value", session.secretKey}},
      {{"key", kLoginTimeKey}, {"value", session.loginTime}},
  });
  return {
      makeMessage("user_login_success_s2c", {{"accinfo", std::move(accinfo)}, {"platinfos", platformInfos(archive)}})};
}

// Needs the session that a login opened: the device id comes from it and not from the message.
std::vector<nlohmann::json> userEnterLobby(HandlerContext& context) {
  // No session and a session whose device has no archive both end as null here, and get the same
  // refusal.
  const Archive* archive = context.session ? context.accounts.findDeviceArchive(context.session->deviceId) : nullptr;
  if (!archive) {
    return {failed("user_enter_lobby_failed_s2c", kAccountError)};
  }
  return {makeMessage("user_enter_lobby_success_s2c", {{"roleinfo", roleInfoJson(archive->role)}})};
}

}  // namespace

void registerLoginHandlers(HandlerTable& table) {
  table.add("user_login_c2s", Endpoint::Auth, userLogin);
  table.add("user_enter_lobby_c2s", Endpoint::Game, userEnterLobby);
}

}  // namespace game_server
