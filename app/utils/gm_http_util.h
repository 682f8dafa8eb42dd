#pragma once
// The request helpers of the account service: the form encoding of query values and the request
// signature.
#include <string>
#include <string_view>
#include <vector>

namespace gm_http_util {

// Form encoding: letters, digits and "-", "_", ".", "*" stay; a blank becomes "+"; every other byte
// becomes "%" and two upper-case hexadecimal digits.
std::string url_encode(std::string_view value);

// The signature of a request: HMAC-SHA256 under `key`, as lower-case hexadecimal, of the values (the
// time first, then the request's signed values in their order) joined with "&", before any encoding.
std::string make_sign(std::string_view key, const std::vector<std::string>& values);

}  // namespace gm_http_util
