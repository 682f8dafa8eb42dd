#pragma once
// The answer to each session's last request, so that a repost of it (the same session, serial and
// body, as a client sends after a time-out) is answered again without running its handler twice.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game_server {

class ReplyCache {
 public:
  // The stored answer when this request repeats the session's last one (`session` is the
  // session-id header); else null.
  const std::vector<nlohmann::json>* find(std::string_view session, long long serial, std::string_view body) const;
  // Keeps `answer` as the session's last, in place of the one before.
  void store(std::string session, long long serial, std::string body, std::vector<nlohmann::json> answer);
  void clear();
  // The stored answers as the state file keeps them, and back; fromJson throws on a malformed record.
  nlohmann::json toJson() const;
  void fromJson(const nlohmann::json& saved);

 private:
  struct Stored {
    long long serial = 0;
    std::string body;
    std::vector<nlohmann::json> answer;
  };
  std::map<std::string, Stored, std::less<>> bySession_;
};

}  // namespace game_server
