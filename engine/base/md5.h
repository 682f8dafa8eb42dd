#pragma once
// MD5 digests as lowercase hexadecimal text (32 characters).
#include <string>
#include <string_view>

namespace engine {

// Digest of the bytes of `data`.
std::string md5(std::string_view data);

// Digest of a file's contents; the path is used as given. An unreadable file gives the
// empty text and a log line.
std::string md5File(const std::string& path);

}  // namespace engine
