#pragma once
// One HTTP exchange over a loopback socket (plain or TLS), byte for byte: what is sent goes out exactly as
// written, and the answer's header lines come back as they arrived (names in their own case).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace game_server_test {

struct RawResponse {
  std::string statusLine;
  std::vector<std::string> headerLines;
  std::string body;

  int status() const;
  // The value of the first header line whose name is exactly `name` (case counts).
  std::optional<std::string> exactHeader(const std::string& name) const;
};

// A POST with these header lines in this order, plus Host and Content-Length.
std::string rawPost(const std::string& path, std::uint16_t port,
                    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body);

// Sends `request` and reads one answer; nullopt when the connection closes without one. With an
// authority file the exchange runs over TLS, verifying the server as 127.0.0.1 against it.
std::optional<RawResponse> rawExchange(std::uint16_t port, const std::string& request,
                                       const std::string& authorityFile = "");

}  // namespace game_server_test
