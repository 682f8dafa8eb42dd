#pragma once
// Serial bookkeeping: reads the "serial" request header and notes which serials (and bodies) came
// before, so a repost of a request shows in the record.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace game_server {

inline constexpr long long kFirstSerial = 2;
inline constexpr long long kLastSerial = 2147483647;

// The header value as a serial: decimal digits only, within 2 .. 2147483647.
std::optional<long long> parseSerial(std::string_view text);

class SerialBook {
 public:
  struct Seen {
    bool repeatedSerial = false;
    bool repeatedBody = false;  // the same body as the last request with that serial
  };

  Seen note(long long serial, std::string_view body);
  void clear();

 private:
  std::map<long long, std::string> lastBodies_;
};

}  // namespace game_server
