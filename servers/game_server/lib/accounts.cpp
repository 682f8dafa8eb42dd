/*
 * Keeps the players' archives, moves their gold and judges request signs. archives_ owns the
 * archives, while the device and social-account maps hold only archive ids that findArchive
 * resolves, so giving a device or an account to another archive changes one entry. Balances move
 * through changeGold, which files each change in the ledger. Sessions are appended at login and
 * stay, because checkSignature also compares a sign with earlier ones. Nothing here takes a lock,
 * so callers must keep a changing call from overlapping with others.
 */
#include "game_server/lib/accounts.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include <openssl/rand.h>

#include "game_server/lib/text_forms.h"
#include "game_server/lib/wire_amount.h"

namespace game_server {
namespace {

std::string randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  return hexText(raw);
}

}  // namespace

nlohmann::json roleInfoJson(const Role& role) {
  return {{"lv", role.lv},
          {"vip", role.vip},
          {"vipexp", role.vipexp},
          {"exp", amountToWire(role.exp)},
          {"gold", amountToWire(role.gold())},
          {"collect_time", role.collectTime},
          {"themeids", role.themeids}};
}

Accounts::Accounts() {
  // The desktop client's built-in test identity.
  identities_.emplace("quill48263", "10001");
}

// A device whose stored id leads to no archive is treated like a new one: it gets a fresh archive
// and its entry is overwritten.
Archive& Accounts::archiveForDevice(const std::string& deviceId) {
  if (Archive* archive = findDeviceArchive(deviceId)) {
    return *archive;
  }
  Archive& archive = createArchive();
  devices_[deviceId] = archive.id;
  return archive;
}

Archive* Accounts::findDeviceArchive(std::string_view deviceId) {
  const auto it = devices_.find(deviceId);
  return it == devices_.end() ? nullptr : findArchive(it->second);
}

Archive* Accounts::findArchive(int id) {
  const auto it = archives_.find(id);
  return it == archives_.end() ? nullptr : &it->second;
}

// This map's key is a pair that owns its string, so the lookup has to build one from the view.
Archive* Accounts::findAccountOwner(int opentype, std::string_view userid) {
  const auto it = accountOwners_.find({opentype, std::string(userid)});
  return it == accountOwners_.end() ? nullptr : findArchive(it->second);
}

// The account is moved away in bindAccount, so the owner lookup has to come first.
Archive& Accounts::archiveForAccount(PlatformAccount account) {
  if (Archive* owner = findAccountOwner(account.opentype, account.userid)) {
    return *owner;
  }
  Archive& archive = createArchive();
  archive.lastLoginTime = static_cast<long long>(std::time(nullptr));  // a conflict shows it as last played
  bindAccount(archive, std::move(account));
  return archive;
}

// Ids count up from 1. The balance starts at 0 and receives the starting gold through changeGold,
// so the ledger accounts for it from the first entry; a starting amount of 0 files none.
Archive& Accounts::createArchive(std::int64_t startingGold) {
  const int id = nextArchiveId_++;
  Archive& archive = archives_[id];
  archive.id = id;
  // Otherwise collectTime stays 0, a moment long past, and the chest is due at once.
  if (firstChestSeconds_ > 0)
    archive.role.collectTime = static_cast<long long>(std::time(nullptr)) + firstChestSeconds_;
  changeGold(archive, startingGold, {"start", std::nullopt, std::nullopt});
  return archive;
}

// With a balance of 100, an amount of -150 has magnitude 150, which exceeds 100, so the result is
// absent; -40 leaves 60 and files that entry with balance 60.
std::optional<std::uint64_t> Accounts::changeGold(Archive& archive, std::int64_t amount, const GoldCause& cause) {
  std::uint64_t& gold = archive.role.gold_;
  if (amount == 0) {
    return gold;
  }
  // The magnitude without overflow, also for the most negative amount.
  const std::uint64_t magnitude =
      amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  // Tested before anything changes. The credit side subtracts from the maximum because adding
  // first could itself wrap around.
  if (amount < 0 ? magnitude > gold : magnitude > std::numeric_limits<std::uint64_t>::max() - gold) {
    return std::nullopt;
  }
  gold = amount < 0 ? gold - magnitude : gold + magnitude;
  // gold refers to the stored balance, so the entry records the balance after the change.
  ledger_.append(archive.id, cause, amount, gold);
  return gold;
}

// Only redirects the device. Its former archive stays and can still be found by id or through its
// social accounts.
void Accounts::moveDevice(const std::string& deviceId, int archiveId) { devices_[deviceId] = archiveId; }

void Accounts::bindAccount(Archive& archive, PlatformAccount account) {
  auto& accounts = archive.accounts;
  std::erase_if(accounts, [&](const PlatformAccount& bound) { return bound.opentype == account.opentype; });
  // Reads account.userid, so it has to precede the move in the next statement.
  accountOwners_[{account.opentype, account.userid}] = archive.id;
  accounts.push_back(std::move(account));
}

const Session& Accounts::openSession(const std::string& deviceId, long long now) {
  Session session;
  session.id = randomHex(16);
  session.secretKey = randomHex(16);
  session.loginTime = std::to_string(now);
  session.deviceId = deviceId;
  sessions_.push_back(std::move(session));
  return sessions_.back();
}

const Session* Accounts::findSession(std::string_view id) const {
  const auto it =
      std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& session) { return session.id == id; });
  return it == sessions_.end() ? nullptr : &*it;
}

// Tries the narrowest reading first: the session named in the header, then a sign made without any
// session, then the remaining sessions from oldest to newest. The first match decides the result,
// so the order of the tests is part of the outcome.
SignatureCheck Accounts::checkSignature(const std::optional<std::string>& sessionId,
                                        const std::optional<std::string>& sign,
                                        const std::optional<std::string>& time) const {
  if (!sign) {
    return {SignMatch::Mismatch, "no sign header"};
  }
  if (!time) {
    return {SignMatch::Mismatch, "no t header"};
  }
  const Session* current = nullptr;
  if (sessionId) {
    current = findSession(*sessionId);
    if (!current) {
      return {SignMatch::Mismatch, "session id unknown to the server"};
    }
    // Matches only when both the id and the secret key of the named session went into the sign.
    if (*sign == expectedSign(current->id, current->secretKey, *time)) {
      return {SignMatch::Current, {}};
    }
  }
  if (*sign == expectedSign("", "", *time)) {
    return {SignMatch::BeforeSignIn, {}};
  }
  // With a session in the header only that device's sessions count; without one, any session.
  for (const Session& session : sessions_) {
    // Keeps a sign made with another device's key from passing under this session's id.
    if (current && session.deviceId != current->deviceId) {
      continue;
    }
    // The current session is left out here because its full sign was already compared above; its
    // key without the id is still tried below.
    if (&session != current && *sign == expectedSign(session.id, session.secretKey, *time)) {
      return {SignMatch::EarlierSession, {}};
    }
    if (*sign == expectedSign("", session.secretKey, *time)) {
      return {SignMatch::Renewal, {}};
    }
  }
  return {SignMatch::Mismatch, current ? "sign does not match the session" : "sign matches no session"};
}

std::string Accounts::userIdForToken(std::string_view token) const {
  const auto it = identities_.find(token);
  return it == identities_.end() ? std::string(token) : it->second;
}

// A token that is already known gets the new user id in place of the old one.
void Accounts::addIdentity(std::string token, std::string userid) { identities_[std::move(token)] = std::move(userid); }

}  // namespace game_server
