#pragma once
// Every feature area's handler registration. A new area adds its file beside these and one line to
// registerAllHandlers.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game_server/lib/handler_table.h"
#include "game_server/lib/store_book.h"

namespace game_server {

// Reason ids every feature area's refusals share.
inline constexpr int kReasonInputFormat = 4;  // a field missing or of the wrong type
inline constexpr int kReasonNoArchive = 5;    // no archive plays the session's device

// A refusal: the failure message `name` with its reason id.
nlohmann::json failedReply(std::string_view name, int reason);

// Device login at the auth endpoint and the lobby entry.
void registerLoginHandlers(HandlerTable& table);
// Social binding and the archive choice after a conflict, at the bind endpoint.
void registerBindHandlers(HandlerTable& table);

// Entering a machine and its spins.
void registerMachineHandlers(HandlerTable& table);
// The bonus game's query and choices.
void registerBonusGameHandlers(HandlerTable& table);
// Store purchase reports at the game endpoint, checked against the store's key and catalogue.
void registerStoreHandlers(HandlerTable& table, const StoreOptions& options);
// The lobby's bonus readiness (61).
void registerLobbyHandlers(HandlerTable& table);
// The daily wheel's and the treasure chest's plays (64), paid from the client's tables in `dataDir`.
void registerLotteryHandlers(HandlerTable& table, const std::filesystem::path& dataDir);
// The card list (40) and the set-reward claim (43).
void registerCardHandlers(HandlerTable& table, const StoreOptions& store);
// The cards a spin awards (canned, else drawn), added to the player's owned cards; the card ids go
// into the reply as they are, owned or not.
std::vector<int> awardSpinCards(HandlerContext& context, Role& role, const std::vector<int>* canned);

// The friends' requests (68 to 85) over each archive's friend book, which starts as the accounts'
// default friends (the fixture) when the archive first asks.
void registerFriendHandlers(HandlerTable& table);
// The tournament list (101, from tournamentFixture) and the prize query (106).
void registerTournamentHandlers(HandlerTable& table);
// The races the tournament list answers with (`gold` as 64-bit hex text).
nlohmann::json tournamentFixture();

void registerAllHandlers(HandlerTable& table, const StoreOptions& store = {});

// The archive a control command names: by "deviceid" (the archive that device plays) or by
// "account" ({"opentype", "userid", optional "name" and "img"}: the archive that owns that social
// account), made when new; null, with the problem named, when the command names neither.
Archive* controlArchive(const nlohmann::json& command, Accounts& accounts, std::string* problem);

// The game day (from `dayStart` seconds after local midnight, 05:00 by default, to the next) holding
// the moment, as one number per day.
long long gameDayOf(long long unixSeconds, long long dayStart = 5 * 3600);
// The control commands "role" (lv, exp, vip, vipexp, gold through the ledger, themeids) and "lottery"
// (collectTime, wheelPlayed, and the next plays' draws nextGroupId and nextNumber) on the archive of
// `deviceid`, made when the device is new.
nlohmann::json lobbyControl(const nlohmann::json& command, Accounts& accounts, long long now,
                            const BonusClock& clock = {});
// The control command "clock": any of offset (seconds added to the real clock), dayStart (seconds after
// local midnight) and chestInterval (seconds).
nlohmann::json clockControl(const nlohmann::json& command, BonusClock& clock);
// (collectTime, wheelPlayed) on the archive of `deviceid`, made when the device is new.
nlohmann::json lobbyControl(const nlohmann::json& command, Accounts& accounts, long long now);
// The control command "friends" (friendids, players as the fixture has them): replaces the friend
// book of the archive of `deviceid`, or with "default": true the one every archive starts with.
// The fixture's form: {"friendids": [...], "players": [{userid, name, img, lv, blance, topwin, vipexp}]}.
nlohmann::json friendsControl(const nlohmann::json& command, Accounts& accounts);
// A friend book from the fixture's form; the problem named when it is malformed.
std::optional<FriendBook> friendBookFromJson(const nlohmann::json& fixture, std::string* problem);

}  // namespace game_server
