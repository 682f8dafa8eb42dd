#pragma once
// A certificate authority made for one test, and server certificates it signs, as PEM files.
#include <string>
#include <vector>

namespace network_test {

struct ServerCertificate {
    std::string certFile;
    std::string keyFile;
};

class TestAuthority {
public:
    // Writes the authority's certificate to <folder>/<name>-ca.pem; the folder must exist.
    TestAuthority(const std::string& folder, const std::string& name);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& caFile() const { return caFile_; }
    // A server certificate for these subject names ("IP:127.0.0.1", "DNS:localhost").
    ServerCertificate issue(const std::string& name, const std::vector<std::string>& altNames) const;

private:
    std::string folder_;
    std::string caFile_;
    void* key_ = nullptr;   // EVP_PKEY
    void* cert_ = nullptr;  // X509
};

}  // namespace network_test
