#pragma once
// The request signature: the MD5 digest of session id, secret key and the "t" header value, joined
// without separators, as 32 lowercase hexadecimal digits.
#include <string>
#include <string_view>

namespace game_server {

std::string md5Hex(std::string_view text);
std::string expectedSign(std::string_view sessionId, std::string_view secretKey, std::string_view time);

// What a received sign matched. A client signs at every enqueue and a post uses the latest values,
// so legal traffic may carry a sign made before the login that opened the session in its header.
enum class SignMatch {
  Current,         // the session named in the header
  BeforeSignIn,    // empty session id and key: made before any login reply
  EarlierSession,  // an earlier session of the same device
  Renewal,         // empty session id with an earlier secret key: made while the session was renewed
  Mismatch,
};

std::string_view signMatchName(SignMatch match);

}  // namespace game_server
