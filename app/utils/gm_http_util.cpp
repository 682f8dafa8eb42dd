/*
 * Prepares request values for the account service: one function escapes a single value for form
 * text, the other joins raw values and signs them. They share no state, and signing works on the
 * values as given, not on their escaped form.
 */
#include "app/utils/gm_http_util.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace gm_http_util {

std::string url_encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Bytes from 0x80 up must count as 128 to 255, since a negative value would index outside
        // kHex below; 0xE4 becomes "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_' || byte == '.' || byte == '*') {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0f]);
        }
    }
    return out;
}

std::string make_sign(std::string_view key, const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text.push_back('&');
        text += values[i];
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC gives null on failure, which becomes an empty signature; a SHA-256 digest of 32 bytes
    // becomes 64 characters.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length))
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace gm_http_util
