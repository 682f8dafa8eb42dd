/*
 * Runs a real download server on the local machine and fetches files from it over HTTP, with and
 * without faults. Each test writes its files below the root, starts the server and then compares
 * status, body and headers with what was written. The server also keeps a record of its requests,
 * which shows what was asked for and which fault was applied. Fault rules come in with the options
 * or are added while the server runs.
 */
#include "download_server/lib/download_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "servers/download_server/support/server_root.h"

namespace {

namespace fs = std::filesystem;
using download_server::DownloadServer;
using download_server::parseFault;
using download_server::ServerOptions;

class DownloadServerTest : public download_server_test::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        put(root / "slots/versions/version_ctrl", R"({"android":{"version":"1.0.0","patch":1}})");
        put(root / "slots/patches/2.info", R"({"md5":"00112233445566778899aabbccddeeff","patch":2})");
        body = std::string(20000, '\0');
        // The value is i * 7 cut to one byte: index 37 gives 259, stored as 3. As 7 is odd, every
        // 256 bytes hold each byte value once, zero included, so code that treats the body as text
        // would spoil it.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
        put(root / "slots/patches/2.pch", body);
    }
    void start(ServerOptions options = {}) {
        // The root is set here in the local copy, so a test passes only the options it cares
        // about.
        options.root = root;
        server = std::make_unique<DownloadServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        // Made after the start, because it asks the running server for its port.
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    void TearDown() override {
        // The client goes first, then the server, so nothing is being served when the base class
        // ends its own part.
        client.reset();
        server.reset();
        RootTest::TearDown();
    }

    std::string body;
    std::unique_ptr<DownloadServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(DownloadServerTest, ServesTheFilesBelowSlotsAndNothingElse) {
    fs::create_directories(folder / "secret");
    put(folder / "secret/key", "secret");
    // A link that sits below slots but leads to a folder outside it: the name looks allowed, the
    // target is not.
    fs::create_directory_symlink(folder / "secret", root / "slots/escape");
    start();

    auto res = client->Get("/slots/patches/2.pch");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, body);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(body.size()));

    // An absent file, a folder, dot segments, the link, a path without the slots prefix and a
    // doubled slash all get the same 404.
    for (const char* path :
         {"/slots/patches/9.info", "/slots/patches/", "/slots/../root/slots/patches/2.info", "/slots/escape/key",
          "/version_ctrl", "/slots/patches//2.info", "/slots/./patches/2.info"}) {
        auto refused = client->Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->status, 404) << path;
    }
    EXPECT_EQ(server->countOf("/slots/patches/2.pch"), 1);
    // One file served and seven refused: refused requests are recorded too.
    EXPECT_EQ(server->served().size(), 8u);
}

// A second server on a busy port is refused, not given half the requests.
TEST_F(DownloadServerTest, ASecondServerOnTheSamePortIsRefused) {
    start();
    ServerOptions same;
    // The other root and the count below would give it away if the second server took some of the
    // eight requests.
    same.root = folder;
    same.port = server->port();
    DownloadServer second(same);
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_NE(error.find(std::to_string(server->port())), std::string::npos) << error;
    for (int i = 0; i < 8; ++i) {
        auto res = client->Get("/slots/patches/2.info");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    EXPECT_EQ(server->countOf("/slots/patches/2.info"), 8);
}

TEST_F(DownloadServerTest, AStatusFaultSpoilsItsCountOfAnswersThenTheFileComesBack) {
    ServerOptions options;
    options.faults.push_back(*parseFault("/slots/versions/*=500:2", nullptr));
    start(options);
    // No count is given, so this rule holds until the faults are cleared, while the one above ends
    // after two answers.
    server->addFault(*parseFault("/slots/patches/2.info=404", nullptr));

    EXPECT_EQ(client->Get("/slots/versions/version_ctrl")->status, 500);
    EXPECT_EQ(client->Get("/slots/versions/version_ctrl")->status, 500);
    EXPECT_EQ(client->Get("/slots/versions/version_ctrl")->status, 200);
    EXPECT_EQ(client->Get("/slots/patches/2.info")->status, 404);
    server->clearFaults();
    EXPECT_EQ(client->Get("/slots/patches/2.info")->status, 200);

    // Requests are kept in order: entry 2 is the first undisturbed answer, with an empty fault.
    const auto served = server->served();
    ASSERT_EQ(served.size(), 5u);
    EXPECT_EQ(served[0].fault, "500");
    EXPECT_EQ(served[2].fault, "");
    EXPECT_EQ(served[3].fault, "404");
}

TEST_F(DownloadServerTest, BodyFaults) {
    start();
    // Each rule has a count of 1 and is used up by the next request, so the faults do not overlap.
    server->addFault(*parseFault("/slots/patches/2.pch=truncate:1", nullptr));
    auto cut = client->Get("/slots/patches/2.pch");
    // A client may report a body cut short as a failed request or hand over the part it got; both
    // are accepted. The missing result is tested first, before the body is read.
    EXPECT_TRUE(!cut || cut->body.size() < body.size());

    server->addFault(*parseFault("/slots/patches/2.pch=drop:1", nullptr));
    auto dropped = client->Get("/slots/patches/2.pch");
    EXPECT_TRUE(!dropped || dropped->body.empty());

    server->addFault(*parseFault("/slots/patches/2.pch=chunked:1", nullptr));
    auto chunked = client->Get("/slots/patches/2.pch");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->body, body);
    EXPECT_FALSE(chunked->has_header("Content-Length"));

    server->addFault(*parseFault("/slots/patches/2.pch=corrupt:1", nullptr));
    auto corrupt = client->Get("/slots/patches/2.pch");
    ASSERT_TRUE(corrupt);
    // The length stays right, so only comparing the content, or its digest, reveals this fault.
    ASSERT_EQ(corrupt->body.size(), body.size());
    EXPECT_NE(corrupt->body, body);

    server->addFault(*parseFault("/slots/patches/2.info=wrong-md5:1", nullptr));
    auto info = nlohmann::json::parse(client->Get("/slots/patches/2.info")->body);
    EXPECT_NE(info["md5"], "00112233445566778899aabbccddeeff");
    // The rest of the information stays readable; only the digest is wrong.
    EXPECT_EQ(info["patch"], 2);

    server->addFault(*parseFault("/slots/versions/version_ctrl=not-json:1", nullptr));
    auto notJson = client->Get("/slots/versions/version_ctrl");
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->status, 200);
    // With exceptions switched off, the parser returns a discarded value for bad input instead of
    // throwing.
    EXPECT_TRUE(nlohmann::json::parse(notJson->body, nullptr, false).is_discarded());

    // Everything is back to normal once the counts are spent.
    EXPECT_EQ(client->Get("/slots/patches/2.pch")->body, body);
}

TEST_F(DownloadServerTest, ASlowAnswerArrivesWholeInPieces) {
    ServerOptions options;
    // 20000 bytes in pieces of 5000 make four pieces.
    options.slowChunkBytes = 5000;
    options.slowPauseMs = 30;
    options.faults.push_back(*parseFault("/slots/patches/2.pch=slow", nullptr));
    start(options);
    const auto began = std::chrono::steady_clock::now();
    auto res = client->Get("/slots/patches/2.pch");
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, body);
    // Four pauses of 30 ms make 120 ms; the bound leaves one pause of slack.
    EXPECT_GE(took, std::chrono::milliseconds(90));  // four pieces, a pause after each
}

}  // namespace
