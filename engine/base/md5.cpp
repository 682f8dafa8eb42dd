/*
 * Computes MD5 digests through OpenSSL's EVP interface and returns them as hexadecimal text. Both
 * entry points share one fetched algorithm, take a fresh context per call and end in finish(),
 * which reads the digest out; md5() feeds its data in one update, md5File() in chunks. A failure
 * gives the empty text, which no successful digest can be.
 */
#include "engine/base/md5.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/log.h"

namespace engine {
namespace {

// Fetching the algorithm is the costly part of a small digest, so it is done once.
const EVP_MD* md5Algorithm() {
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "MD5", nullptr),
                                                                    &EVP_MD_free);
    return md.get();
}

using ContextPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

ContextPtr newContext() { return ContextPtr(EVP_MD_CTX_new(), &EVP_MD_CTX_free); }

// The high half of each byte comes first: 0x3a becomes "3a".
std::string toHex(const unsigned char* bytes, unsigned int length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    return hex;
}

std::string finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1) return {};
    return toHex(digest, length);
}

}  // namespace

std::string md5(std::string_view data) {
    const EVP_MD* md = md5Algorithm();
    ContextPtr ctx = newContext();
    if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) {
        logError("md5: the digest is not available");
        return {};
    }
    return finish(ctx.get());
}

std::string md5File(const std::string& path) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        logWarning("md5: cannot open " + path + ": " + std::strerror(errno));
        return {};
    }
    const EVP_MD* md = md5Algorithm();
    ContextPtr ctx = newContext();
    if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
        logError("md5: the digest is not available");
        return {};
    }
    // The file is hashed in pieces of 64 KiB, so memory use does not grow with its size.
    std::array<char, 64 * 1024> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), got) != 1) return {};
    }
    // fread returns 0 at the end of the file and on a read error alike; without this test a partly
    // read file would give the digest of its first part.
    if (std::ferror(file.get())) {
        logWarning("md5: cannot read " + path);
        return {};
    }
    return finish(ctx.get());
}

}  // namespace engine
