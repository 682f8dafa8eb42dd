/*
 * Keeps a throwaway certificate authority and a localhost server certificate in a folder, and
 * builds a TLS server context from them. ensureCertificates comes first: it reuses the files there
 * if they still fit together and are not about to expire, and otherwise makes a whole new set.
 * makeServerTlsContext then loads the server's certificate and key from the paths it returned. A
 * file lock lets several processes share one folder, and OpenSSL's error queue supplies the detail
 * for failure messages.
 */
#include "game_server/lib/test_certificates.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace game_server {
namespace {

constexpr long kValidSeconds = 3650L * 24 * 3600;
constexpr long kBackdateSeconds = 24 * 3600;  // tolerates a clock a little behind
// A set with seven days or less to run is replaced, so a server started now does not see its
// certificate expire soon after.
constexpr long kRenewWithinSeconds = 7L * 24 * 3600;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Builds the extension from OpenSSL's text form of its value. The context names issuer and subject
// because key identifiers are computed from those certificates. X509_add_ext stores a copy, so the
// extension made here is freed either way.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) {
    return false;
  }
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// Without an issuer the certificate signs itself, which is how the authority is made. The order
// matters: the public key and the names must be in place before the extensions that derive from
// them, and the signature comes last because it covers everything else.
Cert makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority) {
  Cert cert(X509_new());
  if (!cert) {
    return nullptr;
  }
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  BIGNUM* serial = BN_new();
  // At most 63 random bits keep the serial positive and within eight bytes, and make a clash
  // between two generated sets unlikely.
  BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kBackdateSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Lumatide test"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // For the authority this is the certificate itself, so its issuer name equals the subject name
  // just filled in.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (authority) {
    ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // The authority key identifier is copied from the issuer's subject key identifier, so the
    // authority must have been completed with that extension first.
    ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always") &&
         addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  }
  if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) {
    return nullptr;
  }
  return cert;
}

Cert readCertificate(const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return nullptr;
  }
  Cert cert(PEM_read_X509(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return cert;
}

Key readKey(const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return nullptr;
  }
  Key key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return key;
}

// Checks the three files as a set: all readable, the server certificate signed by this authority,
// the key belonging to that certificate, and neither certificate close to its end. A mix left by
// an interrupted write fails here and is generated afresh.
bool stillValid(const CertificateFiles& files) {
  const Cert authority = readCertificate(files.authority);
  const Cert server = readCertificate(files.serverCert);
  const Key key = readKey(files.serverKey);
  if (!authority || !server || !key) {
    return false;
  }
  EVP_PKEY* authorityKey = X509_get0_pubkey(authority.get());
  // X509_cmp_time answers 1 only for a time later than `renewBy`, and 0 on an error, so an
  // unreadable date counts as expired. With 8 days left the set is kept; with 6 it is replaced.
  time_t renewBy = time(nullptr) + kRenewWithinSeconds;
  const bool valid = authorityKey && X509_verify(server.get(), authorityKey) == 1 &&
                     X509_check_private_key(server.get(), key.get()) == 1 &&
                     X509_cmp_time(X509_get0_notAfter(server.get()), &renewBy) > 0 &&
                     X509_cmp_time(X509_get0_notAfter(authority.get()), &renewBy) > 0;
  // A failed check leaves entries in OpenSSL's queue, which would otherwise turn up in the text of
  // a later, unrelated failure.
  ERR_clear_error();
  return valid;
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool writePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  // Exactly one of `cert` and `key` is expected. The temporary file sits in the same folder
  // because a rename replaces its target atomically only within one file system.
  const std::filesystem::path temporary = path.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, key ? 0600 : 0644);
  if (fd < 0) {
    return false;
  }
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    return false;
  }
  const bool written = cert ? PEM_write_X509(file, cert) == 1
                            : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Buffered bytes may reach the disk only at this point, so a full disk can first show up as a
  // failed close.
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return written && closed && !error;
}

// `error` must not be null here; ensureCertificates passes its own string.
bool generate(const CertificateFiles& files, std::string* error) {
  // The authority's private key is never written and is gone when this function returns. No
  // further certificate can be issued under it, so a renewal replaces all three files and clients
  // have to load the new ca.pem.
  const Key authorityKey(EVP_EC_gen("P-256"));
  const Key serverKey(EVP_EC_gen("P-256"));
  if (!authorityKey || !serverKey) {
    *error = "key generation failed: " + takeOpensslErrors();
    return false;
  }
  const Cert authority = makeCertificate(authorityKey.get(), "Lumatide test authority", nullptr, nullptr, true);
  const Cert server =
      authority ? makeCertificate(serverKey.get(), "localhost", authority.get(), authorityKey.get(), false) : nullptr;
  if (!authority || !server) {
    *error = "certificate generation failed: " + takeOpensslErrors();
    return false;
  }
  if (!writePem(files.serverKey, nullptr, serverKey.get()) || !writePem(files.serverCert, server.get(), nullptr) ||
      !writePem(files.authority, authority.get(), nullptr)) {
    *error = "cannot write the certificates into " + files.authority.parent_path().string();
    return false;
  }
  return true;
}

}  // namespace

// Empties the calling thread's error queue, oldest entry first, so a second call straight after
// gives "no detail".
std::string takeOpensslErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (!text.empty()) {
      text += "; ";
    }
    text += line;
  }
  return text.empty() ? "no detail" : text;
}

std::optional<CertificateFiles> ensureCertificates(const std::filesystem::path& folder, std::string* error) {
  std::string problem;
  std::error_code fsError;
  std::filesystem::create_directories(folder, fsError);
  if (fsError) {
    if (error) {
      *error = "cannot create " + folder.string() + ": " + fsError.message();
    }
    return std::nullopt;
  }
  const CertificateFiles files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
  // The lock spans both the check and the generation. A second process waits here, then finds the
  // set the first one wrote and reuses it, instead of overwriting files already in use.
  const int lock = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  if (lock >= 0) {
    ::flock(lock, LOCK_EX);
  }
  const bool ready = stillValid(files) || generate(files, &problem);
  if (lock >= 0) {
    ::flock(lock, LOCK_UN);
    ::close(lock);
  }
  if (!ready) {
    if (error) {
      *error = problem;
    }
    return std::nullopt;
  }
  return files;
}

TlsContext makeServerTlsContext(const CertificateFiles& files, std::string* error) {
  TlsContext context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  if (!context) {
    if (error) {
      *error = "cannot make a TLS context: " + takeOpensslErrors();
    }
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  // SSL_write may report success after part of the data, and a retry may pass the same bytes from
  // a different address, as happens when a growing send buffer is reallocated between attempts.
  SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(context.get(), files.serverCert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), files.serverKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context.get()) != 1) {
    if (error) {
      *error = "cannot load the server certificate: " + takeOpensslErrors();
    }
    return nullptr;
  }
  return context;
}

}  // namespace game_server
