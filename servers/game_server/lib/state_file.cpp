// The state file's form. Each part's toJson and fromJson live here, beside each other, so that the
// whole form can be read in one place; fromJson reads with nlohmann's checked accessors, which
// throw on a missing member or a wrong type.
#include "game_server/lib/state_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/text_forms.h"

namespace game_server {
namespace {

using nlohmann::json;

// Reads two digits per byte, the high one first: "4a" gives 4 * 16 + 10 = 74, the letter J.
// Uppercase digits throw. The odd-length test comes first so that text[i + 1] is a real digit for
// each i in the loop.
std::string fromHex(const std::string& text) {
  if (text.size() % 2 != 0) throw std::runtime_error("odd-length hex text");
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::runtime_error("not a hex digit");
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) out.push_back(static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1])));
  return out;
}

// The standard generators stream their whole state as text, so a restored one goes on with the
// same sequence instead of starting over.
template <class Engine>
std::string engineState(const Engine& engine) {
  std::ostringstream out;
  out << engine;
  return out.str();
}

// Reads into a fresh engine and assigns it only once the stream reports success, so bad text
// throws and leaves `engine` as it was.
template <class Engine>
void setEngineState(Engine& engine, const std::string& state) {
  std::istringstream in(state);
  Engine read;
  in >> read;
  if (!in) throw std::runtime_error("a generator state does not read");
  engine = read;
}

// JSON null becomes an empty optional; anything else has to convert to T, or get() throws.
template <class T>
std::optional<T> optionalFrom(const json& value) {
  return value.is_null() ? std::nullopt : std::optional<T>(value.get<T>());
}

// Loading passes the ids and players to friendBookFromJson, so the member names, "blance"
// included, belong to the form it reads and cannot be respelled here alone.
json friendBookJson(const FriendBook& book) {
  json players = json::array();
  for (const auto& p : book.players) {
    players.push_back({{"userid", p.userid}, {"name", p.name}, {"img", p.img}, {"lv", p.lv},
                       {"blance", p.blance}, {"topwin", p.topwin}, {"vipexp", p.vipexp}});
  }
  return {{"seeded", book.seeded}, {"friendids", book.friendids}, {"players", std::move(players)}};
}

// Goes through the same reader as the friends file, so a saved book has to pass the same checks.
// `seeded` is not handed to that reader and is set on the result afterwards.
FriendBook friendBookFrom(const json& saved) {
  std::string problem;
  auto book = friendBookFromJson(json{{"friendids", saved.at("friendids")}, {"players", saved.at("players")}}, &problem);
  if (!book) throw std::runtime_error("a friend book: " + problem);
  book->seeded = saved.at("seeded").get<bool>();
  return std::move(*book);
}

// The run is saved as a bare row, so its order (maxSpin, spin, totalGold, bet, lines) has to match
// the positions machinesFrom reads. A machine with no pending bonus gets null, which machinesFrom
// takes as leave it empty.
json machinesJson(const std::map<int, MachinePlay>& machines) {
  json list = json::array();
  for (const auto& [id, play] : machines) {
    const FreeSpinRun& run = play.run;
    list.push_back({{"themeid", id},
                    {"run", {run.maxSpin, run.spin, run.totalGold, run.bet, run.lines}},
                    {"bonus", play.bonus ? json{{"gameid", play.bonus->gameid}, {"gameinfo", play.bonus->gameinfo}}
                                         : json(nullptr)}});
  }
  return list;
}

std::map<int, MachinePlay> machinesFrom(const json& saved) {
  std::map<int, MachinePlay> machines;
  for (const auto& entry : saved) {
    MachinePlay& play = machines[entry.at("themeid").get<int>()];
    const json& run = entry.at("run");
    play.run = {run.at(0).get<int>(), run.at(1).get<int>(), run.at(2).get<std::uint64_t>(),
                run.at(3).get<std::int64_t>(), run.at(4).get<int>()};
    if (const json& bonus = entry.at("bonus"); !bonus.is_null()) {
      play.bonus = PendingBonus{bonus.at("gameid").get<int>(), bonus.at("gameinfo")};
    }
  }
  return machines;
}

// A replaced cell is saved as the pair [index, symbolid], and reelsFrom reads the two by position.
json reelsJson(const Reels& reels) {
  json replaces = json::array();
  for (const auto& cell : reels.replaces) replaces.push_back({cell.index, cell.symbolid});
  return {{"grid", reels.grid},
          {"replaces", std::move(replaces)},
          {"cardsGiven", reels.cardsGiven},
          {"cardids", reels.cardids}};
}

Reels reelsFrom(const json& saved) {
  Reels reels;
  reels.grid = saved.at("grid").get<std::vector<int>>();
  for (const auto& cell : saved.at("replaces")) reels.replaces.push_back({cell.at(0).get<int>(), cell.at(1).get<int>()});
  reels.cardsGiven = saved.at("cardsGiven").get<bool>();
  reels.cardids = saved.at("cardids").get<std::vector<int>>();
  return reels;
}

}  // namespace

json Accounts::toJson() const {
  json archives = json::array();
  for (const auto& [id, archive] : archives_) {
    const Role& role = archive.role;
    json accounts = json::array();
    for (const auto& account : archive.accounts) {
      // Saved by position, not by name: Accounts::fromJson reads opentype, userid, img and
      // username as items 0 to 3, so a new field belongs at the end of the row and in both
      // methods.
      accounts.push_back({account.opentype, account.userid, account.img, account.username});
    }
    archives.push_back({{"id", id},
                        {"gold", role.gold_},
                        {"lv", role.lv},
                        {"vip", role.vip},
                        {"vipexp", role.vipexp},
                        {"exp", role.exp},
                        {"collectTime", role.collectTime},
                        {"wheelPlayDay", role.wheelPlayDay},
                        {"nextGroupIds", role.nextGroupIds},
                        {"nextNumbers", role.nextNumbers},
                        {"themeids", role.themeids},
                        {"machines", machinesJson(role.machines)},
                        {"creditedPurchases", role.creditedPurchases},
                        {"cards", role.cards},
                        {"paidSets", role.paidSets},
                        {"friends", friendBookJson(archive.friends)},
                        {"accounts", std::move(accounts)},
                        {"lastLoginTime", archive.lastLoginTime}});
  }
  json owners = json::array();
  // The key is a pair and cannot be a JSON member name, so an owner becomes a row of both key
  // parts and the id.
  for (const auto& [key, id] : accountOwners_) owners.push_back({key.first, key.second, id});
  json sessions = json::array();
  for (const auto& s : sessions_) sessions.push_back({s.id, s.secretKey, s.loginTime, s.deviceId});
  // The ledger in rows of [player, cause, msgid, serial, amount, balance]: it is the longest part.
  json ledger = json::array();
  for (const auto& e : ledger_.entries()) {
    ledger.push_back({e.player, e.cause, optionalJson(e.msgid), optionalJson(e.serial), e.amount, e.balance});
  }
  return {{"archives", std::move(archives)},
          {"devices", devices_},
          {"accountOwners", std::move(owners)},
          {"sessions", std::move(sessions)},
          {"identities", identities_},
          {"nextArchiveId", nextArchiveId_},
          {"defaultFriends", friendBookJson(defaultFriends_)},
          {"creditedOrders", creditedOrders_},
          {"ledger", std::move(ledger)}};
}

// Builds a second Accounts and moves it over this one in the last statement. A missing member, a
// wrong type or a failed check against the ledger therefore throws before anything in this object
// has changed.
void Accounts::fromJson(const json& saved) {
  Accounts read;
  // The first-chest delay is not part of the saved form; without this line the closing assignment
  // would reset it.
  read.firstChestSeconds_ = firstChestSeconds_;
  for (const auto& a : saved.at("archives")) {
    const int id = a.at("id").get<int>();
    // operator[] creates the archive in place. Its id is held twice, as the map key and in the
    // archive, and the two have to agree.
    Archive& archive = read.archives_[id];
    archive.id = id;
    Role& role = archive.role;
    // Gold is set directly, without a ledger entry, because the saved entries are restored further
    // down and compared with it.
    role.gold_ = a.at("gold").get<std::uint64_t>();
    role.lv = a.at("lv").get<int>();
    role.vip = a.at("vip").get<int>();
    role.vipexp = a.at("vipexp").get<int>();
    role.exp = a.at("exp").get<std::uint64_t>();
    role.collectTime = a.at("collectTime").get<long long>();
    role.wheelPlayDay = a.at("wheelPlayDay").get<long long>();
    role.nextGroupIds = a.at("nextGroupIds").get<std::deque<int>>();
    role.nextNumbers = a.at("nextNumbers").get<std::deque<double>>();
    role.themeids = a.at("themeids").get<std::vector<int>>();
    role.machines = machinesFrom(a.at("machines"));
    role.creditedPurchases = a.at("creditedPurchases").get<int>();
    // nlohmann writes a map with integer keys as a list of [key, value] pairs, and this reads that
    // list back.
    role.cards = a.at("cards").get<std::map<int, int>>();
    role.paidSets = a.at("paidSets").get<std::set<int>>();
    archive.friends = friendBookFrom(a.at("friends"));
    for (const auto& account : a.at("accounts")) {
      archive.accounts.push_back({account.at(0).get<int>(), account.at(1).get<std::string>(),
                                  account.at(2).get<std::string>(), account.at(3).get<std::string>()});
    }
    archive.lastLoginTime = a.at("lastLoginTime").get<long long>();
  }
  for (const auto& [device, id] : saved.at("devices").items()) read.devices_[device] = id.get<int>();
  for (const auto& owner : saved.at("accountOwners")) {
    read.accountOwners_[{owner.at(0).get<int>(), owner.at(1).get<std::string>()}] = owner.at(2).get<int>();
  }
  for (const auto& s : saved.at("sessions")) {
    read.sessions_.push_back({s.at(0).get<std::string>(), s.at(1).get<std::string>(), s.at(2).get<std::string>(),
                              s.at(3).get<std::string>()});
  }
  for (const auto& [token, userid] : saved.at("identities").items()) read.identities_[token] = userid.get<std::string>();
  read.nextArchiveId_ = saved.at("nextArchiveId").get<int>();
  read.defaultFriends_ = friendBookFrom(saved.at("defaultFriends"));
  read.creditedOrders_ = saved.at("creditedOrders").get<std::set<std::string>>();
  std::vector<LedgerEntry> entries;
  for (const auto& row : saved.at("ledger")) {
    LedgerEntry& e = entries.emplace_back();
    // The index is not in the row: it is the row's position, so the order in the file matters. The
    // new entry already counts in size(), so the first one gets 1 - 1 = 0.
    e.index = entries.size() - 1;
    e.player = row.at(0).get<int>();
    e.cause = row.at(1).get<std::string>();
    e.msgid = optionalFrom<long long>(row.at(2));
    e.serial = optionalFrom<long long>(row.at(3));
    e.amount = row.at(4).get<std::int64_t>();
    e.balance = row.at(5).get<std::uint64_t>();
  }
  // The ledger must account for every balance, or the file was not written by this server.
  std::map<int, std::uint64_t> last;
  // Later rows overwrite earlier ones, which leaves the newest balance of each player. Rows for
  // player 7 with balances 500 and then 450 leave 450, and archive 7 must then hold 450 gold.
  for (const auto& e : entries) last[e.player] = e.balance;
  for (const auto& [id, archive] : read.archives_) {
    // An archive without ledger rows must hold 0 gold. Only the last balance is compared; the
    // amounts are not added up.
    if (archive.role.gold_ != (last.count(id) ? last[id] : 0)) {
      throw std::runtime_error("the gold of archive " + std::to_string(id) + " disagrees with its ledger");
    }
    // With archives up to id 4, nextArchiveId has to be 5 or more, which keeps the next id clear
    // of those in use.
    if (id >= read.nextArchiveId_) throw std::runtime_error("archive ids reach past nextArchiveId");
  }
  read.ledger_.restore(std::move(entries));
  *this = std::move(read);
}

// One row per session: session, serial, body, answer. The body is saved as hexadecimal text
// because JSON strings must be UTF-8, and writeStateFile replaces invalid bytes, which would alter
// a body that is not valid text.
json ReplyCache::toJson() const {
  json list = json::array();
  for (const auto& [session, stored] : bySession_) {
    list.push_back({session, stored.serial, hexText(stored.body), stored.answer});
  }
  return list;
}

// Fills a new map and moves it in at the end, so a bad row throws while the present cache is still
// whole. If a session appears twice, the later row wins.
void ReplyCache::fromJson(const json& saved) {
  std::map<std::string, Stored, std::less<>> read;
  for (const auto& entry : saved) {
    read[entry.at(0).get<std::string>()] = Stored{entry.at(1).get<long long>(), fromHex(entry.at(2).get<std::string>()),
                                                  entry.at(3).get<std::vector<json>>()};
  }
  bySession_ = std::move(read);
}

// Of the card book, only the generator's state goes into the file; the rest stays as the start
// built it.
std::string CardBook::randomState() const { return engineState(random_); }

void CardBook::setRandomState(const std::string& state) { setEngineState(random_, state); }

// The seed and the generator's state are both saved, because the seed alone does not tell how far
// the generator has run. The canned reels are rows of [themeid, list], and each list keeps the
// order of its queue.
json MachineRoom::toJson() const {
  json canned = json::array();
  for (const auto& [themeid, queue] : cannedReels_) {
    json list = json::array();
    for (const auto& reels : queue) list.push_back(reelsJson(reels));
    canned.push_back({themeid, std::move(list)});
  }
  return {{"seed", seed_},
          {"random", engineState(random_)},
          {"cannedReels", std::move(canned)},
          {"cannedGames", cannedGames_},
          {"nextGameId", nextGameId_},
          {"lively", lively_}};
}

void MachineRoom::fromJson(const json& saved) {
  std::map<int, std::deque<Reels>> canned;
  for (const auto& entry : saved.at("cannedReels")) {
    auto& queue = canned[entry.at(0).get<int>()];
    for (const auto& reels : entry.at(1)) queue.push_back(reelsFrom(reels));
  }
  std::mt19937_64 random;
  setEngineState(random, saved.at("random").get<std::string>());
  auto games = saved.at("cannedGames").get<std::deque<Turns>>();
  const int nextGameId = saved.at("nextGameId").get<int>();
  // Setting the seed does not restart the generator: its state comes from the saved "random" text,
  // so the reels go on from where they were.
  seed_ = saved.at("seed").get<std::uint64_t>();
  random_ = random;
  cannedReels_ = std::move(canned);
  cannedGames_ = std::move(games);
  nextGameId_ = nextGameId;
  lively_ = saved.at("lively").get<bool>();
}

// stateFromJson accepts version 1 alone, so a change that older files cannot satisfy needs a new
// number in both functions. The serial book is not saved, so a restart forgets which serials were
// seen. Machines and cards are null when the server runs without their tables.
json stateToJson(const ServerState& state) {
  return {{"version", 1},
          {"accounts", state.accounts.toJson()},
          {"clock", {state.clock.offset, state.clock.dayStart, state.clock.chestInterval}},
          {"misbehaviours", state.misbehaviours.toJson()},
          {"faults", state.faults.toJson()},
          {"replies", state.replies.toJson()},
          {"machines", state.machines ? state.machines->toJson() : json(nullptr)},
          {"cards", state.cards ? json(state.cards->randomState()) : json(nullptr)}};
}

// The checked accessors and the parts' own fromJson methods throw on bad input, and the catch
// below turns that into false and a message. Misbehaviours and FaultPlan report through their
// return value and `problem` as well, so both ways have to be handled.
bool stateFromJson(const json& saved, ServerState& state, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "the state file is malformed: " + why;
    return false;
  };
  try {
    if (saved.at("version").get<int>() != 1) return fail("an unknown version");
    // Everything is read into copies first, so a fault halfway changes nothing.
    Accounts accounts;
    accounts.setFirstChestSeconds(0);
    accounts.fromJson(saved.at("accounts"));
    const json& clock = saved.at("clock");
    // The row holds offset, dayStart and chestInterval by position, in the order stateToJson
    // writes them.
    const BonusClock bonusClock{clock.at(0).get<long long>(), clock.at(1).get<long long>(), clock.at(2).get<long long>()};
    Misbehaviours misbehaviours = state.misbehaviours;  // the standing rules of this start stay
    std::string problem;
    if (!misbehaviours.fromJson(saved.at("misbehaviours"), &problem)) return fail(problem);
    FaultPlan faults;
    if (!faults.fromJson(saved.at("faults"), &problem)) return fail(problem);
    ReplyCache replies;
    replies.fromJson(saved.at("replies"));
    // Starts from a copy of the present machine room, so what the file does not hold is kept and a
    // throw inside fromJson touches only the copy. A null in the file leaves the room as it was
    // started, and a server without machine tables ignores the saved part.
    std::optional<MachineRoom> machines = state.machines;
    if (machines && !saved.at("machines").is_null()) machines->fromJson(saved.at("machines"));
    std::optional<CardBook> cards = state.cards;
    if (cards && !saved.at("cards").is_null()) cards->setRandomState(saved.at("cards").get<std::string>());

    // From here on nothing more is read from `saved`, so a malformed file cannot leave a mix of
    // old and new parts.
    state.accounts = std::move(accounts);
    state.clock = bonusClock;
    state.misbehaviours = std::move(misbehaviours);
    state.faults = std::move(faults);
    state.replies = std::move(replies);
    state.machines = std::move(machines);
    state.cards = std::move(cards);
    return true;
  } catch (const std::exception& fault) {
    return fail(fault.what());
  }
}

// Writes the whole state beside the target and renames it into place, so a failed write leaves the
// previous state file as it was.
bool writeStateFile(const std::filesystem::path& path, const ServerState& state, std::string* error) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    // The mask makes a newly created file accessible to its owner alone, which matters because the
    // state holds the sessions' secret keys. It belongs to the whole process, so the old value is
    // put back as soon as the file is open.
    const mode_t before = ::umask(077);
    std::ofstream file(temporary, std::ios::trunc | std::ios::binary);
    ::umask(before);
    // The replace handler writes a substitute character for invalid UTF-8, where the default would
    // throw and no state would be saved. An indent of -1 puts everything on one line.
    file << stateToJson(state).dump(-1, ' ', false, json::error_handler_t::replace);
    // Flushing here brings out write errors such as a full disk while the old file is still in
    // place; without it they could appear only when the stream closes, after this test.
    if (!file.flush()) {
      if (error) *error = "cannot write " + temporary.string();
      return false;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError && error) *error = "cannot write " + path.string() + ": " + renameError.message();
  return !renameError;
}

// Has three results: JSON null when there is no file yet, the object when it reads, and nullopt
// with an error when the file is there but unusable. A caller has to keep null and nullopt apart,
// or a damaged file would pass for a first start.
std::optional<json> readStateFile(const std::filesystem::path& path, std::string* error) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return json(nullptr);
  std::ifstream file(path, std::ios::binary);
  // A file that does not open is given the same discarded value as bad JSON, so the object test
  // below reports both.
  json saved = file ? json::parse(file, nullptr, false) : json(json::value_t::discarded);
  if (!saved.is_object()) {
    if (error) *error = "the state file " + path.string() + " cannot be read or is not a JSON object";
    return std::nullopt;
  }
  return saved;
}

}  // namespace game_server
