#pragma once
// The server's players: archives (the role record and the social accounts bound to it), which
// archive each device plays, the sessions opened by device logins, and the social identities that
// bind tokens stand for.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/ledger.h"
#include "game_server/lib/signature.h"

namespace game_server {

inline constexpr int kGoogleOpenId = 5011;
inline constexpr int kFacebookOpenId = 5012;
inline constexpr int kAmazonOpenId = 5013;

// What a new archive starts with.
inline constexpr std::int64_t kStartingGold = 1000000;

class Accounts;

// A machine's free-spin run: the spins won, those played and their winnings so far, and the line
// bet and lines of the spin that won them, at which every free spin of the run is paid.
struct FreeSpinRun {
  int maxSpin = 0;
  int spin = 0;
  std::uint64_t totalGold = 0;
  std::int64_t bet = 0;
  int lines = 0;

  bool pending() const { return spin < maxSpin; }
};

// A bonus game won and not finished: its id and its gameinfo document as far as it was played.
struct PendingBonus {
  int gameid = 0;
  nlohmann::json gameinfo;
};

// What a player left unfinished in one machine.
struct MachinePlay {
  FreeSpinRun run;
  std::optional<PendingBonus> bonus;
};

struct Role {
  int lv = 1;
  int vip = 1;
  int vipexp = 0;
  std::uint64_t exp = 0;
  long long collectTime = 0;       // the next treasure chest, Unix seconds
  long long wheelPlayDay = -1;     // the game day of the last daily-wheel play (gameDayOf); -1 none
  std::deque<int> nextGroupIds;    // the wheel's next draws, taken before random ones
  std::deque<double> nextNumbers;  // the treasure's next lucky numbers, taken before random ones
  std::vector<int> themeids{1001};
  std::map<int, MachinePlay> machines;  // by machine id
  int creditedPurchases = 0;            // store purchases credited so far (the first gets the first-time bonus)
  std::map<int, int> cards;             // owned cards: card id -> copies
  std::set<int> paidSets;               // card sets whose reward was paid

  std::uint64_t gold() const { return gold_; }

 private:
  friend class Accounts;  // gold changes only through Accounts::changeGold, which keeps the ledger
  std::uint64_t gold_ = 0;
};

// The role-info record of the lobby-entry reply, amounts in their wire form.
nlohmann::json roleInfoJson(const Role& role);

struct PlatformAccount {
  int opentype = 0;
  std::string userid;
  std::string img;
  std::string username;
};

// A simulated player among the archive's social friends: what the friend rankings read.
struct FriendPlayer {
  std::string userid;  // the social-network id
  std::string name;
  std::string img;  // the picture's address
  int lv = 1;
  std::uint64_t blance = 0;
  std::uint64_t topwin = 0;
  int vipexp = 0;
};

// The archive's friends: the server's friend list (social ids) and the friend players it knows.
struct FriendBook {
  bool seeded = false;  // filled from the fixture (or a control command) once
  std::vector<std::string> friendids;
  std::vector<FriendPlayer> players;
};

struct Archive {
  int id = 0;
  Role role;
  FriendBook friends;
  std::vector<PlatformAccount> accounts;
  long long lastLoginTime = 0;
};

struct Session {
  std::string id;
  std::string secretKey;
  std::string loginTime;
  std::string deviceId;
};

struct SignatureCheck {
  SignMatch match = SignMatch::Mismatch;
  std::string reason;  // why it is a mismatch
};

class Accounts {
 public:
  Accounts();

  // The device's archive, made fresh the first time the device is seen.
  Archive& archiveForDevice(const std::string& deviceId);
  Archive* findDeviceArchive(std::string_view deviceId);
  Archive* findArchive(int id);
  // The archive that owns a social account, if any.
  Archive* findAccountOwner(int opentype, std::string_view userid);
  // The archive that owns the account, made fresh and bound to it when none does.
  Archive& archiveForAccount(PlatformAccount account);
  // A new archive, credited `startingGold` in the ledger under the cause "start"; its first chest
  // is due `firstChestSeconds` after now (see setFirstChestSeconds).
  Archive& createArchive(std::int64_t startingGold = kStartingGold);
  // The friend book every archive starts with (the fixture), until one of its own is set.
  const FriendBook& defaultFriends() const { return defaultFriends_; }
  void setDefaultFriends(FriendBook book) { defaultFriends_ = std::move(book); }
  // How long after its making a new archive's first chest is due; 0 (the default): at once.
  void setFirstChestSeconds(long long seconds) { firstChestSeconds_ = seconds; }
  void moveDevice(const std::string& deviceId, int archiveId);
  // Binds the account to the archive, replacing an account of the same open type there, and makes
  // the archive its owner.
  void bindAccount(Archive& archive, PlatformAccount account);

  // Every change of a player's gold goes through here: it moves the archive's balance by `amount`
  // (below 0 a debit) and files the ledger entry. A debit beyond the balance or a credit past the
  // 64-bit range is refused: nothing changes and nothing is filed. A zero amount files nothing.
  // Returns the new balance, or absent when refused.
  std::optional<std::uint64_t> changeGold(Archive& archive, std::int64_t amount, const GoldCause& cause);
  const Ledger& ledger() const { return ledger_; }

  // Each store order id is credited once, whoever reports it.
  bool orderCredited(const std::string& orderId) const { return creditedOrders_.count(orderId) != 0; }
  void markOrderCredited(const std::string& orderId) { creditedOrders_.insert(orderId); }

  // Everything above as the state file keeps it, and back (state_file.cpp); fromJson throws
  // std::exception on a malformed record and then leaves the accounts as they were.
  nlohmann::json toJson() const;
  void fromJson(const nlohmann::json& saved);

  const Session& openSession(const std::string& deviceId, long long now);
  const Session* findSession(std::string_view id) const;

  // Judges the sign of a request by its session-id, sign and t headers.
  SignatureCheck checkSignature(const std::optional<std::string>& sessionId, const std::optional<std::string>& sign,
                                const std::optional<std::string>& time) const;

  // The social user id a bind token stands for: a known identity, else the token itself.
  std::string userIdForToken(std::string_view token) const;
  void addIdentity(std::string token, std::string userid);

 private:
  std::map<int, Archive> archives_;
  std::map<std::string, int, std::less<>> devices_;
  std::map<std::pair<int, std::string>, int> accountOwners_;
  std::deque<Session> sessions_;  // in login order; references stay valid as it grows
  std::map<std::string, std::string, std::less<>> identities_;
  Ledger ledger_;
  int nextArchiveId_ = 1;
  long long firstChestSeconds_ = 0;
  FriendBook defaultFriends_;
  std::set<std::string> creditedOrders_;
};

}  // namespace game_server
