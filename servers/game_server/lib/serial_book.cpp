/*
 * Turns a serial header into a bounded number and keeps the last body seen under each serial, so
 * an exact repost can be told from a serial reused with other content.
 */
#include "game_server/lib/serial_book.h"

#include <charconv>

namespace game_server {

std::optional<long long> parseSerial(std::string_view text) {
  // Ten characters are enough for 2147483647, so longer text is refused unparsed, zero-padded
  // numbers included.
  if (text.empty() || text.size() > 10) {
    return std::nullopt;
  }
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  if (value < kFirstSerial || value > kLastSerial) {
    return std::nullopt;
  }
  return value;
}

SerialBook::Seen SerialBook::note(long long serial, std::string_view body) {
  Seen seen;
  const auto it = lastBodies_.find(serial);
  if (it != lastBodies_.end()) {
    seen.repeatedSerial = true;
    // Compared before the assignment below, which would otherwise make every repeat look equal.
    seen.repeatedBody = it->second == body;
    it->second.assign(body);
  } else {
    lastBodies_.emplace(serial, std::string(body));
  }
  return seen;
}

void SerialBook::clear() { lastBodies_.clear(); }

}  // namespace game_server
