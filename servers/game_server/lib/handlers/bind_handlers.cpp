// Social binding at the bind endpoint: bind a social account to the device's archive, answer a
// conflict when the account owns another archive, and move the device to that archive on request.
#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

// Key ids of a conflict's conflictinfo entries.
constexpr int kConflictLv = 3001;
constexpr int kConflictLoginTime = 3002;
constexpr int kConflictExp = 4001;
constexpr int kConflictGold = 4002;

constexpr int kInputFormatError = 4;
// Answered when the device has no archive to bind to.
constexpr int kAccountError = 5;
// Answered when a switch of archive is asked for but no archive owns the account.
constexpr int kBindError = 7;

nlohmann::json failed(std::string_view name, int reason) { return makeMessage(name, {{"reasonid", reason}}); }

struct BindFields {
  int opentype = 0;
  std::string deviceId;
  std::string token;
  std::string name;
  std::string img;
};

// Yields nothing unless opentype is an integer and deviceid and token are non-empty texts. name
// and img are optional: missing or of another type, they become empty and the request still goes
// through.
std::optional<BindFields> readBindFields(const nlohmann::json& message) {
  BindFields fields;
  const auto opentype = message.value("opentype", nlohmann::json());
  const auto deviceId = message.value("deviceid", nlohmann::json());
  const auto token = message.value("token", nlohmann::json());
  if (!opentype.is_number_integer() || !deviceId.is_string() || !token.is_string() ||
      deviceId.get_ref<const std::string&>().empty() || token.get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  fields.opentype = opentype.get<int>();
  fields.deviceId = deviceId.get<std::string>();
  fields.token = token.get<std::string>();
  const auto name = message.value("name", nlohmann::json());
  const auto img = message.value("img", nlohmann::json());
  fields.name = name.is_string() ? name.get<std::string>() : "";
  fields.img = img.is_string() ? img.get<std::string>() : "";
  return fields;
}

// exp and gold travel as text, lv and the login time as numbers: level 27 with 123456 exp gives 27
// and "123456".
nlohmann::json conflictInfo(const Archive& archive) {
  return nlohmann::json::array({
      {{"key", kConflictLv}, {"value", archive.role.lv}},
      {{"key", kConflictExp}, {"value", std::to_string(archive.role.exp)}},
      {{"key", kConflictGold}, {"value", std::to_string(archive.role.gold())}},
      {{"key", kConflictLoginTime}, {"value", archive.lastLoginTime}},
  });
}

// The archive that a forced conflict shows: made for the purpose and owning the account, so that
// loading it afterwards works like a real conflict.
Archive& conflictArchive(HandlerContext& context, const nlohmann::json& values, const PlatformAccount& account) {
  // Each value the misbehaviour leaves out gets a default, so {"gold": 500} shows 500 gold at
  // level 27 with 123456 exp.
  Archive& archive = context.accounts.createArchive(values.value("gold", std::int64_t{98765432}));
  archive.role.lv = values.value("lv", 27);
  archive.role.exp = values.value("exp", std::uint64_t{123456});
  // By default the last login lies one day, 86400 seconds, before the request.
  archive.lastLoginTime = values.value("logintime", context.now - 86400);
  context.accounts.bindAccount(archive, account);
  return archive;
}

// Checks run from the request's form to the device's archive, then a forced conflict, then real
// ownership; the account is bound only when all of them pass. A conflict leaves the device on its
// own archive.
std::vector<nlohmann::json> platformBind(HandlerContext& context) {
  const auto fields = readBindFields(context.message);
  if (!fields) {
    return {failed("platform_bind_failed_s2c", kInputFormatError)};
  }
  Archive* own = context.accounts.findDeviceArchive(fields->deviceId);
  if (!own) {
    return {failed("platform_bind_failed_s2c", kAccountError)};
  }
  PlatformAccount account{fields->opentype, context.accounts.userIdForToken(fields->token), fields->img, fields->name};
  // Comes before the ownership lookup, so the conflict appears even for an account nobody owns.
  // Each such request makes another archive.
  if (context.effects.bindConflict) {
    const Archive& other = conflictArchive(context, *context.effects.bindConflict, account);
    return {makeMessage("platform_bind_conflict_s2c", {{"conflictinfo", conflictInfo(other)}})};
  }
  const Archive* owner = context.accounts.findAccountOwner(account.opentype, account.userid);
  // Ids are compared so that an account already bound to this device's archive is no conflict:
  // repeating a successful bind runs through bindAccount again and succeeds.
  if (owner && owner->id != own->id) {
    return {makeMessage("platform_bind_conflict_s2c", {{"conflictinfo", conflictInfo(*owner)}})};
  }
  context.accounts.bindAccount(*own, std::move(account));
  return {makeMessage("platform_bind_success_s2c")};
}

// The second step after a conflict. Nothing is remembered from the first, so the request must
// carry the opentype and token again, and the owner is looked up afresh from them.
std::vector<nlohmann::json> platformBindUseArchive(HandlerContext& context) {
  const auto fields = readBindFields(context.message);
  if (!fields) {
    return {failed("platform_bind_use_archive_failed_s2c", kInputFormatError)};
  }
  const Archive* owner =
      context.accounts.findAccountOwner(fields->opentype, context.accounts.userIdForToken(fields->token));
  if (!owner) {
    return {failed("platform_bind_use_archive_failed_s2c", kBindError)};
  }
  // Only the device changes archive; the account keeps its owner, and no gold or progress is
  // merged here.
  context.accounts.moveDevice(fields->deviceId, owner->id);
  return {makeMessage("platform_bind_use_archive_success_s2c")};
}

}  // namespace

void registerBindHandlers(HandlerTable& table) {
  table.add("platform_bind_c2s", Endpoint::Bind, platformBind);
  table.add("platform_bind_use_archive_c2s", Endpoint::Bind, platformBindUseArchive);
}

}  // namespace game_server
