#pragma once
// The soak's fault plan: a seed and a rate per fault kind, drawn for every request it covers that no
// misbehaviour rule claims. Each draw is a function of the seed and the draw's number alone, so a
// run with the same seed and the same requests meets the same faults, also across a restart of the
// server from its state file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/misbehaviour.h"

namespace game_server {

// What one draw put on a request: the plan's kind name and the effects it stands for.
struct FaultDraw {
  std::string kind;
  Effects effects;
};

class FaultPlan {
 public:
  // The plan's kinds, in the order a draw walks them: "silent" (held, never answered), "late"
  // (held until `release`), "status500" (before acting), "acted500" (after acting, the answer
  // stored), "garbled" (one of the garbles, truncated bodies among them), "status401", "exit"
  // (user_exit_s2c after the answer) and "restart" (answered normally; the server asks its driver
  // for a restart).
  static const std::vector<std::string>& kinds();

  // The "faults" control command: {"seed", "rates": {kind: 0..1}, optional "path" and "msgname"
  // (a text or a list) limiting the requests it covers}; replaces the plan and its counts. An
  // empty or absent "rates" turns the plan off. Answers the problem when the command is malformed.
  std::optional<std::string> configure(const nlohmann::json& command);
  // The next draw for a request the plan covers (absent: the plan is off or covers it not, or the
  // draw fell on no fault).
  std::optional<FaultDraw> draw(std::string_view path, std::string_view msgname);
  // The request that drew "restart" (its record index); cleared by a start from the state file.
  void noteRestart(std::size_t requestIndex) { restartAfter_ = requestIndex; }
  void clearRestart() { restartAfter_.reset(); }
  // The plan, its draws and faults by kind, and the pending restart request.
  nlohmann::json describe() const;

  nlohmann::json toJson() const;
  bool fromJson(const nlohmann::json& saved, std::string* error);

 private:
  bool covers(std::string_view path, std::string_view msgname) const;

  std::uint64_t seed_ = 0;
  std::map<std::string, double> rates_;
  std::vector<std::string> paths_;     // empty: every endpoint
  std::vector<std::string> msgnames_;  // empty: every message
  std::uint64_t draws_ = 0;
  std::map<std::string, std::uint64_t> counts_;
  std::optional<std::size_t> restartAfter_;
};

}  // namespace game_server
