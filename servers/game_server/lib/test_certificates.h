#pragma once
// A locally generated certificate authority and a loopback server certificate it signs, for the
// TLS endpoints. The client is given the authority's file through its configuration.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct ssl_ctx_st;

namespace game_server {

struct CertificateFiles {
  std::filesystem::path authority;   // ca.pem: what a client trusts
  std::filesystem::path serverCert;  // server.pem: for localhost and 127.0.0.1
  std::filesystem::path serverKey;   // server-key.pem
};

// Reuses the files in `folder` when they still form a valid, unexpired set; otherwise makes a new
// authority and server certificate there. Safe against another process doing the same at once.
std::optional<CertificateFiles> ensureCertificates(const std::filesystem::path& folder, std::string* error);

using TlsContext = std::shared_ptr<ssl_ctx_st>;

// A server-side TLS context presenting the server certificate.
TlsContext makeServerTlsContext(const CertificateFiles& files, std::string* error);

// The pending OpenSSL error queue as one line (and emptied).
std::string takeOpensslErrors();

}  // namespace game_server
