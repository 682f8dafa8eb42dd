/*
 * Decides whether a request meets a fault, and which one. `configure` checks a command and
 * replaces the plan; `draw` hashes the seed with a running draw number, walks the kinds in a fixed
 * order to choose one, and has `effectsOf` turn it into effects through the misbehaviour rule
 * parser. The draw number is the only moving part of the sequence, so saving it with the plan lets
 * `fromJson` continue where the run stopped.
 */
#include "game_server/lib/fault_plan.h"

#include <algorithm>

namespace game_server {
namespace {

// A well-mixed 64-bit number from the seed and the draw's number (splitmix64's finaliser).
std::uint64_t mix(std::uint64_t seed, std::uint64_t n) {
  // The `n + 1` keeps draw 0 of seed 0 from mixing zero, which these steps would leave at zero.
  // Unsigned overflow wraps by definition, so the result is the same on every platform.
  std::uint64_t z = seed + (n + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, so the result lies in [0, 1) and never reaches 1.
double unit(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

// A garble is picked by its index, so reordering or extending this list changes what a given seed
// produces.
constexpr const char* kGarbles[] = {"bad-zip", "truncated", "bad-flag", "bad-body", "short-record", "flag-only"};

// An absent key leaves `out` empty, which `covers` reads as no limit. A single text is treated as
// a list of one.
std::optional<std::string> readNames(const nlohmann::json& command, const char* key, std::vector<std::string>& out) {
  const auto it = command.find(key);
  if (it == command.end()) return std::nullopt;
  const nlohmann::json list = it->is_string() ? nlohmann::json::array({*it}) : *it;
  if (!list.is_array()) return std::string("\"") + key + "\" is a text or a list of texts";
  for (const auto& name : list) {
    if (!name.is_string()) return std::string("\"") + key + "\" is a text or a list of texts";
    out.push_back(name.get<std::string>());
  }
  return std::nullopt;
}

// The effects a plan kind stands for; `bits` picks the garble.
Effects effectsOf(const std::string& kind, std::uint64_t bits) {
  // Both held kinds are the rule kind "silent"; a restart request is answered normally.
  nlohmann::json rule = {{"kind", kind == "late" ? "silent" : kind == "restart" ? "normal" : kind}};
  // With six garbles, bits of 8 give 8 % 6 = 2, which is "bad-flag".
  if (kind == "garbled") rule["garble"] = kGarbles[bits % std::size(kGarbles)];
  // The result is dereferenced unchecked, so a kind added to `kinds()` must map to a rule that
  // `parseRule` accepts.
  Effects effects = parseRule(rule, nullptr)->effects;
  // "silent" and "late" parse to the same rule; this flag is what tells them apart, as a dropped
  // request is passed over by `release`.
  effects.drop = kind == "silent";
  effects.kinds = {kind == "garbled" ? "garbled " + rule["garble"].get<std::string>() : kind};
  return effects;
}

}  // namespace

const std::vector<std::string>& FaultPlan::kinds() {
  // `draw` subtracts the rates in this order, so moving an entry changes which fault a seed gives.
  static const std::vector<std::string> kKinds = {"silent",    "late", "status500", "acted500",
                                                  "garbled",   "status401", "exit", "restart"};
  return kKinds;
}

std::optional<std::string> FaultPlan::configure(const nlohmann::json& command) {
  // Everything is read into a fresh plan, so a malformed command leaves the running one untouched,
  // while a good one also starts with zero draws, no counts and no pending restart.
  FaultPlan next;
  const auto seed = command.value("seed", nlohmann::json(0));
  // Parsed JSON holds a number from 0 as unsigned, but one built from a C++ int, like the default
  // above, is signed and needs the second test.
  if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<long long>() >= 0)) {
    return "\"seed\" is a whole number from 0";
  }
  next.seed_ = seed.get<std::uint64_t>();
  const auto rates = command.value("rates", nlohmann::json::object());
  if (!rates.is_object()) return "\"rates\" is an object of kind: rate";
  double total = 0;
  for (const auto& [kind, rate] : rates.items()) {
    if (std::find(kinds().begin(), kinds().end(), kind) == kinds().end()) return "unknown fault kind \"" + kind + "\"";
    // Written as a negated `>=` so that a NaN is refused as well.
    if (!rate.is_number() || !(rate.get<double>() >= 0) || rate.get<double>() > 1) {
      return "the rate of \"" + kind + "\" is a number from 0 to 1";
    }
    // Zero rates are left out, so an empty `rates_` means the plan is off.
    if (rate.get<double>() > 0) next.rates_[kind] = rate.get<double>();
    total += rate.get<double>();
  }
  // The small allowance absorbs floating-point rounding in rates meant to add up to exactly 1.
  if (total > 1 + 1e-9) return "the rates add up to more than 1";
  if (auto problem = readNames(command, "path", next.paths_)) return problem;
  if (auto problem = readNames(command, "msgname", next.msgnames_)) return problem;
  *this = std::move(next);
  return std::nullopt;
}

bool FaultPlan::covers(std::string_view path, std::string_view msgname) const {
  auto listed = [](const std::vector<std::string>& list, std::string_view name) {
    return list.empty() || std::find(list.begin(), list.end(), name) != list.end();
  };
  return !rates_.empty() && listed(paths_, path) && listed(msgnames_, msgname);
}

std::optional<FaultDraw> FaultPlan::draw(std::string_view path, std::string_view msgname) {
  if (!covers(path, msgname)) return std::nullopt;
  // Each covered request uses up a draw number, fault or not; an uncovered one does not, so
  // traffic outside the plan leaves the sequence alone.
  const std::uint64_t bits = mix(seed_, draws_++);
  double u = unit(bits);
  for (const auto& kind : kinds()) {
    const auto it = rates_.find(kind);
    if (it == rates_.end()) continue;
    // The rates lie end to end along [0, 1). With silent 0.1 and late 0.2, a `u` of 0.25 misses
    // silent, drops to 0.15 and falls within late; a `u` from 0.3 up meets no fault.
    if (u < it->second) {
      ++counts_[kind];
      // Mixing the bits once more keeps the choice of garble from following the value that chose
      // the kind.
      return FaultDraw{kind, effectsOf(kind, mix(bits, 1))};
    }
    u -= it->second;
  }
  return std::nullopt;
}

nlohmann::json FaultPlan::describe() const {
  nlohmann::json answer = toJson();
  // The pending restart is added here only, so `toJson` and the saved plan do not carry it.
  answer["restart"] = restartAfter_ ? nlohmann::json(*restartAfter_) : nlohmann::json(nullptr);
  return answer;
}

nlohmann::json FaultPlan::toJson() const {
  return {{"seed", seed_},      {"rates", rates_},   {"path", paths_},
          {"msgname", msgnames_}, {"draws", draws_}, {"counts", counts_}};
}

bool FaultPlan::fromJson(const nlohmann::json& saved, std::string* error) {
  FaultPlan next;
  // `configure` checks the saved seed, rates and limits just as it does a command's and ignores
  // the other keys, which are read below.
  const auto problem = saved.is_object() ? next.configure(saved) : std::optional<std::string>("not an object");
  const auto draws = saved.is_object() ? saved.value("draws", nlohmann::json()) : nlohmann::json();
  const auto counts = saved.is_object() ? saved.value("counts", nlohmann::json()) : nlohmann::json();
  if (problem || !draws.is_number_unsigned() || !counts.is_object()) {
    if (error) *error = "the saved fault plan is malformed" + (problem ? ": " + *problem : std::string());
    return false;
  }
  // `configure` left the draw number at 0; without the saved one the sequence would start over.
  next.draws_ = draws.get<std::uint64_t>();
  for (const auto& [kind, count] : counts.items()) {
    if (!count.is_number_unsigned()) {
      if (error) *error = "the saved fault plan's counts are malformed";
      return false;
    }
    next.counts_[kind] = count.get<std::uint64_t>();
  }
  *this = std::move(next);
  return true;
}

}  // namespace game_server
