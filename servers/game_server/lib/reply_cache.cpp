/*
 * Holds one answer per session, replaced at each store and found again only when serial and body
 * both match.
 */
#include "game_server/lib/reply_cache.h"

namespace game_server {

const std::vector<nlohmann::json>* ReplyCache::find(std::string_view session, long long serial,
                                                    std::string_view body) const {
  const auto it = bySession_.find(session);
  if (it == bySession_.end() || it->second.serial != serial || it->second.body != body) {
    return nullptr;
  }
  // Points into the map: the session's next store changes the answer, and clear leaves the pointer
  // dangling.
  return &it->second.answer;
}

void ReplyCache::store(std::string session, long long serial, std::string body, std::vector<nlohmann::json> answer) {
  bySession_.insert_or_assign(std::move(session), Stored{serial, std::move(body), std::move(answer)});
}

void ReplyCache::clear() { bySession_.clear(); }

}  // namespace game_server
