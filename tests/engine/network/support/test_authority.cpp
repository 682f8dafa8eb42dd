/*
 * Makes X.509 certificates with OpenSSL while a test runs: the constructor builds a self-signed
 * authority and writes its certificate, and issue() signs server certificates with the authority's
 * key. The authority's private key stays in memory, while each server key is written beside its
 * certificate. Extensions have to be added before X509_sign, because the signature covers them.
 */
#include "test_authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace network_test {
namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("no test key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Values such as "hash" are worked out from the certificates in this context, so it must name
    // both issuer and subject.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("bad test certificate extension " + value);
    // The certificate stores its own copy, so the extension is still freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    X509* cert = X509_new();
    // The version field counts from zero: 2 means v3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago until 24 hours from now, so small clock differences do not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return cert;
}

// Writes the certificate if there is one, otherwise the key, unencrypted; callers pass one and
// leave the other null.
void writePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    bool ok =
        cert ? PEM_write_X509(f, cert) == 1 : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

TestAuthority::TestAuthority(const std::string& folder, const std::string& name) : folder_(folder) {
    EVP_PKEY* key = newKey();
    X509* cert = newCertificate(key, name + " test authority", 1);
    // Issuer and subject are the same name, which makes this a root.
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert, cert, NID_subject_key_identifier, "hash");
    X509_sign(cert, key, EVP_sha256());
    key_ = key;
    cert_ = cert;
    caFile_ = folder + "/" + name + "-ca.pem";
    writePem(caFile_, cert, nullptr);
}

TestAuthority::~TestAuthority() {
    X509_free(static_cast<X509*>(cert_));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

ServerCertificate TestAuthority::issue(const std::string& name, const std::vector<std::string>& altNames) const {
    auto* caCert = static_cast<X509*>(cert_);
    EVP_PKEY* key = newKey();
    // Shared by all authorities in the process: issued serials run 101, 102 and so on, apart from
    // the authority's own 1.
    static long serial = 100;
    X509* cert = newCertificate(key, name, ++serial);
    X509_set_issuer_name(cert, X509_get_subject_name(caCert));
    std::string san;
    for (const auto& alt : altNames) san += (san.empty() ? "" : ",") + alt;
    addExtension(cert, caCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, caCert, NID_ext_key_usage, "serverAuth");
    if (!san.empty()) addExtension(cert, caCert, NID_subject_alt_name, san);
    X509_sign(cert, static_cast<EVP_PKEY*>(key_), EVP_sha256());
    // The name is also the file stem, so issuing it twice in one folder overwrites the first pair.
    ServerCertificate files{folder_ + "/" + name + "-cert.pem", folder_ + "/" + name + "-key.pem"};
    writePem(files.certFile, cert, nullptr);
    writePem(files.keyFile, nullptr, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return files;
}

}  // namespace network_test
