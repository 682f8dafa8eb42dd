/*
 * Builds the request signature as lowercase hexadecimal MD5 text and names the ways a received one
 * can match.
 */
#include "game_server/lib/signature.h"

#include <openssl/evp.h>

namespace game_server {

std::string md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  // High half first, so byte 0x3f becomes "3f"; MD5's 16 bytes give 32 digits.
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

std::string expectedSign(std::string_view sessionId, std::string_view secretKey, std::string_view time) {
  std::string text;
  text.reserve(sessionId.size() + secretKey.size() + time.size());
  // With an empty session id and key this is the digest of the time alone, the before-sign-in
  // form.
  text.append(sessionId).append(secretKey).append(time);
  return md5Hex(text);
}

std::string_view signMatchName(SignMatch match) {
  switch (match) {
    case SignMatch::Current:
      return "current";
    case SignMatch::BeforeSignIn:
      return "before-sign-in";
    case SignMatch::EarlierSession:
      return "earlier-session";
    case SignMatch::Renewal:
      return "renewal";
    case SignMatch::Mismatch:
      return "mismatch";
  }
  // Reached only by a value outside the enumerators. Having no default case lets compilers warn
  // about an unnamed new one.
  return "mismatch";
}

}  // namespace game_server
