#pragma once
// The store's test key pair, made in the build folder when missing (never committed): the PEM
// private key the desktop store stand-in signs with, and its Base64 public key.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/bridge/DesktopStore.h"

namespace testing_support {

struct StoreKeys {
    std::string keyFile;
    std::string publicKey;
};

inline const StoreKeys& storeTestKeys() {
    static const StoreKeys keys = [] {
        const std::filesystem::path file = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-store-key.pem";
        if (!std::filesystem::exists(file)) {
            EVP_PKEY* key = EVP_RSA_gen(2048);
            // Test programs run side by side: each writes its own temporary file, and the rename is
            // atomic, so a reader sees one whole key or none.
            const std::string temporary = file.string() + "." + std::to_string(::getpid()) + ".tmp";
            if (FILE* out = std::fopen(temporary.c_str(), "w")) {
                PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
                std::fclose(out);
                std::filesystem::rename(temporary, file);
            }
            EVP_PKEY_free(key);
        }
        std::ifstream in(file);
        std::stringstream pem;
        pem << in.rdbuf();
        return StoreKeys{file.string(), bridge::publicKeyOfPrivatePem(pem.str())};
    }();
    return keys;
}

// Whether `signature` (Base64) is the key's RSA PKCS#1 v1.5 SHA-256 signature of `text`.
inline bool verifiesWith(const std::string& publicKey, const std::string& text, const std::string& signature) {
    auto decode = [](const std::string& b64) {
        std::string out(b64.size() / 4 * 3, '\0');
        int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
        if (n < 0) return std::string();
        for (auto it = b64.rbegin(); it != b64.rend() && *it == '='; ++it) --n;
        out.resize(static_cast<std::size_t>(n));
        return out;
    };
    const std::string der = decode(publicKey), raw = decode(signature);
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size()));
    if (!key) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                                     reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace testing_support
