/*
 * Turns JSON into a one-record packet by dumping it, compressing long text and putting the length
 * and flag in front, and builds the headers that go with it, including an MD5 signature. Nothing
 * is kept between calls.
 */
#include "wire_bytes.h"

#include <zlib.h>

#include <openssl/evp.h>

namespace game_server_test {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) {
    out.push_back(static_cast<char>(value));
  }
  return out;
}

std::string zlibOf(std::string_view text) {
  // compressBound gives the worst-case size; compress then overwrites size with the real length,
  // to which the string is cut afterwards.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

std::string handRecord(std::string_view stored, int zipFlag) {
  std::string out;
  // High byte first: 300 stored bytes give 0x01, 0x2C. Two bytes hold lengths up to 65535.
  out.push_back(static_cast<char>((stored.size() >> 8) & 0xFF));
  out.push_back(static_cast<char>(stored.size() & 0xFF));
  out.push_back(static_cast<char>(zipFlag));
  out.append(stored);
  return out;
}

std::string requestPacket(const nlohmann::json& message) {
  const std::string body = message.dump();
  // 64 bytes stay plain, 65 are compressed; the record's length counts the stored bytes, after
  // compression.
  const bool zip = body.size() > 64;
  return std::string(1, 'j') + handRecord(zip ? zlibOf(body) : body, zip ? 'z' : 0);
}

std::string md5HexOf(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string out;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    snprintf(pair, sizeof pair, "%02x", digest[i]);
    out += pair;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> protocolHeaders(long long serial, const SessionKeys& signWith,
                                                                 const std::string& sessionHeader,
                                                                 const std::string& time) {
  std::vector<std::pair<std::string, std::string>> headers = {{"serial", std::to_string(serial)},
                                                              {"c_version", "1.0.0"}};
  if (!sessionHeader.empty()) {
    headers.emplace_back("session-id", sessionHeader);
  }
  // The digest covers id, key and time joined without separators, and t carries the same time
  // text.
  headers.emplace_back("sign", md5HexOf(signWith.id + signWith.key + time));
  headers.emplace_back("t", time);
  return headers;
}

}  // namespace game_server_test
