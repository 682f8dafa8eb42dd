/*
 * Checks when a certificate set is kept and when it is replaced, by calling ensureCertificates()
 * repeatedly on one folder. The authority's text serves as the set's identity: equal text means
 * reuse, different text means a new set. Each test works in its own temporary folder, apart from
 * the one that needs a folder nobody can create.
 */
#include "game_server/lib/test_certificates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "servers/game_server/support/temp_folder.h"

namespace game_server {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(TestCertificates, MadeOnceAndReusedWhileValid) {
  game_server_test::TempFolder folder;
  std::string error;
  const auto first = ensureCertificates(folder.path() / "certs", &error);
  ASSERT_TRUE(first) << error;
  const std::string authority = contents(first->authority);
  EXPECT_NE(authority.find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_NE(contents(first->serverKey).find("PRIVATE KEY"), std::string::npos);
  // The server key is private, so other users must not have the read bit.
  EXPECT_EQ((std::filesystem::status(first->serverKey).permissions() & std::filesystem::perms::others_read),
            std::filesystem::perms::none);

  const auto second = ensureCertificates(folder.path() / "certs", &error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(contents(second->authority), authority) << "a client's configured authority stays good";
}

TEST(TestCertificates, ABrokenSetIsMadeAfresh) {
  game_server_test::TempFolder folder;
  std::string error;
  const auto first = ensureCertificates(folder.path(), &error);
  ASSERT_TRUE(first) << error;
  const std::string authority = contents(first->authority);
  // Damages one file and leaves the authority alone, so a changed authority below shows that the
  // whole set was made again.
  std::ofstream(first->serverCert, std::ios::trunc) << "not a certificate";

  const auto again = ensureCertificates(folder.path(), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_NE(contents(again->authority), authority);
  // Loading the set into a TLS context shows that the new files can be used, not merely that they
  // differ.
  EXPECT_TRUE(makeServerTlsContext(*again, &error)) << error;
}

TEST(TestCertificates, AnUnwritableFolderIsReported) {
  std::string error;
  // The proc file system does not let directories be made in it, even by root, so this fails
  // whoever runs the tests.
  EXPECT_FALSE(ensureCertificates("/proc/no-such-folder/certs", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace game_server
