/*
 * Ties request paths to endpoints and message names to handlers, and gives handlers two shortcuts
 * through their context. endpointForPath inverts endpointPath by trying each endpoint, so each
 * path is spelled in one place. The table owns its entries, and find lends pointers into it.
 */
#include "game_server/lib/handler_table.h"

#include "game_server/lib/message_catalogue.h"

namespace game_server {

std::string_view endpointPath(Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::Game:
      return "/game";
    case Endpoint::Auth:
      return "/auth";
    case Endpoint::Bind:
      return "/bind";
  }
  return "/game";
}

std::optional<Endpoint> endpointForPath(std::string_view path) {
  for (const Endpoint endpoint : {Endpoint::Game, Endpoint::Auth, Endpoint::Bind}) {
    if (endpointPath(endpoint) == path) {
      return endpoint;
    }
  }
  return std::nullopt;
}

GoldCause HandlerContext::goldCause(std::string cause) const {
  return {std::move(cause), messageIdOf(message), serial};
}

Archive* HandlerContext::sessionArchive() const {
  return session ? accounts.findDeviceArchive(session->deviceId) : nullptr;
}

void HandlerTable::add(std::string msgname, Endpoint endpoint, Handler handler) {
  // Replacing an entry overwrites it in place, so a pointer taken earlier from find stays valid
  // but then shows the new handler and endpoint.
  entries_.insert_or_assign(std::move(msgname), Entry{endpoint, std::move(handler)});
}

const HandlerTable::Entry* HandlerTable::find(std::string_view msgname) const {
  const auto it = entries_.find(msgname);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> HandlerTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) {
    names.push_back(name);
  }
  return names;
}

}  // namespace game_server
