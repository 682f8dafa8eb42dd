/*
 * Runs HttpClient against loopback servers in the test process and checks requests, answers,
 * failures, downloads, cancelling and certificate checks. Completions come from the director's
 * frame loop, so most tests go through a helper that sends a request and steps frames until the
 * callback has stored a response. An httplib server provides ordinary routes, while a raw listener
 * records exact bytes where header order and spelling matter. Teardown has a fixed order: it frees
 * the handler that is holding back its answer, then destroys the client, then the server, because
 * each could delay the next.
 */
#include "engine/network/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/director.h"
#include "support/loopback_server.h"
#include "support/raw_listener.h"
#include "support/test_authority.h"

namespace {

using engine::HttpClient;
using engine::HttpHeader;
using engine::HttpMethod;
using engine::HttpProgress;
using engine::HttpRequest;
using engine::HttpResponse;
using network_test::LoopbackServer;
using network_test::RawListener;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a comparison with real content then fails.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A megabyte that is not one repeated byte, so a misplaced chunk shows.
std::string bigPayload() {
    std::string data(1 << 20, '\0');
    // Without the second term the data would repeat every 256 bytes. i / 4096 adds one for each
    // further 4096 bytes: byte 0 is 0, byte 256 is also 0, but byte 4096 is 1. A megabyte has 256
    // such blocks, so no two of them are alike.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
    return data;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The director is shared by the whole process, so it is reset before and after each test
        // to keep one test's state out of the next.
        engine::Director::instance().reset();
        // The process id and the test name keep parallel runs and different tests apart. The
        // folder is emptied first in case an earlier run with the same id left files.
        folder_ = fs::temp_directory_path() / ("http_client_test_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        {
            // The flag changes under the mutex the /slow handler waits with, so the handler cannot
            // miss the wake-up between its check and its sleep. The inner scope unlocks before the
            // notify.
            std::lock_guard lock(slowMutex_);
            releaseSlow_ = true;
        }
        slowReleased_.notify_all();
        client_.reset();  // closes its kept-alive connections, so the server stops at once
        // Destroyed here by hand: `server_` is declared before the mutex and the condition
        // variable, so by default it would outlive them while a handler might still use them.
        server_.reset();
        engine::Director::instance().reset();
        fs::remove_all(folder_);
    }

    // The plain test server: /echo answers a POST with 201, a header and its body reversed; /slow
    // answers only when the test ends; /file serves the big payload; everything else is a 404.
    std::unique_ptr<httplib::Server> routes(std::unique_ptr<httplib::Server> server) {
        server->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Reversing the body proves that the server received it and that the answer was made
            // from it, rather than being the client's own copy.
            std::string reversed(req.body.rbegin(), req.body.rend());
            res.status = 201;
            res.set_header("X-Reply", "yes");
            res.set_content(reversed, "application/octet-stream");
        });
        server->Get("/hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(slowMutex_);
            // The predicate covers spurious wake-ups and a release that came before the wait. The
            // limit frees the server thread even if nobody releases it.
            slowReleased_.wait_for(lock, std::chrono::seconds(10), [this] { return releaseSlow_; });
            res.set_content("late", "text/plain");
        });
        server->Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(bigPayload(), "application/octet-stream");
        });
        return server;
    }
    std::string startPlainServer() {
        server_ = std::make_unique<LoopbackServer>(routes(std::make_unique<httplib::Server>()));
        return "http://127.0.0.1:" + std::to_string(server_->port());
    }

    // Sends and runs frames until the completion arrives; the frame loop does the pumping. A
    // completion that never comes fails the test after ten real seconds.
    HttpResponse exchange(HttpRequest request) {
        // Replaces any completion the caller had set. Capturing the local by reference works
        // because the frames that deliver the completion run inside this call.
        std::optional<HttpResponse> got;
        request.onComplete = [&](const HttpResponse& r) { got = r; };
        client_->send(std::move(request));
        EXPECT_FALSE(got) << "the completion must come from the frame loop, not from send";
        runFramesUntil([&] { return got.has_value(); });
        // After a time-out there is no response, so the caller gets a default one instead of
        // reading an empty optional.
        return got.value_or(HttpResponse{});
    }

    template <class Done>
    void runFramesUntil(Done done) {
        // The steady clock does not jump when the system time is changed, so the limit is ten real
        // seconds.
        auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            // The loop tests for completion before this limit, so a completion that arrives on the
            // last pass still counts.
            if (std::chrono::steady_clock::now() > cap) {
                ADD_FAILURE() << "no completion within ten seconds";
                return;
            }
            engine::Director::instance().stepFrames(1);
            // The pause gives the server's thread time to work instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Gives bare names, without descending into subfolders. The directory order is unspecified, so
    // compare the result directly just when one file is expected.
    std::vector<fs::path> filesInFolder() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path().filename());
        return files;
    }

    fs::path folder_;
    std::unique_ptr<LoopbackServer> server_;
    std::mutex slowMutex_;
    std::condition_variable slowReleased_;
    // Guarded by `slowMutex_`, since the server's thread reads it while the test's thread writes
    // it.
    bool releaseSlow_ = false;
    std::unique_ptr<HttpClient> client_ = std::make_unique<HttpClient>();
};

TEST_F(HttpClientTest, PostCarriesABinaryBodyAndGivesStatusHeadersAndBody) {
    std::string base = startPlainServer();
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = base + "/echo";
    // The explicit length keeps the zero byte: built from the literal alone, the string would stop
    // at "ab".
    request.body = std::string("ab\0cd", 5);
    HttpResponse r = exchange(std::move(request));

    EXPECT_EQ(r.status, 201);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.errorCode, 0);
    EXPECT_EQ(r.body, std::string("dc\0ba", 5));
    // The server sent "X-Reply", so the lookup must ignore case, while the raw header text below
    // keeps the original spelling.
    EXPECT_EQ(r.header("x-reply"), "yes");
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the text begins with the status line.
    EXPECT_EQ(r.headerText.rfind("HTTP/1.1 201", 0), 0u) << r.headerText;
    EXPECT_NE(r.headerText.find("X-Reply: yes\r\n"), std::string::npos);
    EXPECT_EQ(client_->activeCount(), 0u);
}

TEST_F(HttpClientTest, AnswersAndFailuresAreFoldedIntoTheResponse) {
    std::string base = startPlainServer();
    struct Case {
        const char* what;
        std::string url;
        int status;
        bool hasError;
    };
    // A 404 is still an answer: it has a status and no error. The last three cases get no HTTP
    // answer, so they give status 0 and an error.
    const Case cases[] = {
        {"a plain GET", base + "/hello", 200, false},
        {"a missing page is an answer", base + "/missing", 404, false},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(network_test::closedPort()) + "/game", 0, true},
        {"a scheme other than http and https", "file:///etc/hostname", 0, true},
        {"a malformed address", "http://", 0, true},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = c.url;
        // Five seconds is under the ten-second limit of the frame loop, so a stalled request would
        // end with the client's own error before the helper gives up.
        request.timeoutSeconds = 5;
        HttpResponse r = exchange(std::move(request));
        EXPECT_EQ(r.status, c.status) << c.what;
        // The error text, the error code and answered() must agree, so that a caller may test
        // whichever it likes.
        EXPECT_EQ(!r.error.empty(), c.hasError) << c.what << ": " << r.error;
        EXPECT_EQ(r.errorCode != 0, c.hasError) << c.what;
        EXPECT_EQ(r.answered(), !c.hasError) << c.what;
    }
}

TEST_F(HttpClientTest, ATimeOutEndsTheRequestWithoutAnAnswer) {
    std::string base = startPlainServer();
    HttpRequest request;
    request.url = base + "/slow";
    // /slow holds its answer for up to ten seconds, so the client's limit of 0.3 seconds must
    // strike first. The bound of five seconds below leaves room for a slow machine and still shows
    // that the answer was not awaited.
    request.timeoutSeconds = 0.3;
    auto started = std::chrono::steady_clock::now();
    HttpResponse r = exchange(std::move(request));
    EXPECT_EQ(r.status, 0);
    // The code is libcurl's own value, passed through unchanged.
    EXPECT_EQ(r.errorCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(HttpClientTest, DownloadToFileReportsProgressAndRenamesOnlyOnSuccess) {
    std::string base = startPlainServer();
    fs::path target = folder_ / "theme.thm";
    std::vector<HttpProgress> steps;
    HttpRequest request;
    request.url = base + "/file";
    request.saveToFile = target.string();
    request.onProgress = [&](const HttpProgress& p) { steps.push_back(p); };
    HttpResponse r = exchange(std::move(request));

    const std::string expected = bigPayload();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.savedFile, target.string());
    // The bytes went to the file, so they are not held in memory a second time.
    EXPECT_TRUE(r.body.empty());
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two megabytes
    // of data.
    EXPECT_TRUE(readFile(target) == expected) << "the saved file differs from what was served";
    ASSERT_FALSE(steps.empty());
    // Reports may repeat a value but must not go backwards. The loop starts at 1 because each step
    // is compared with the one before it.
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].received, steps[i - 1].received);
    EXPECT_EQ(steps.back().expected, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"theme.thm"}) << "no temporary file may stay behind";

    // A failed download leaves the old file as it was and no temporary file.
    HttpRequest missing;
    missing.url = base + "/missing";
    // The target already holds the good download, so if the 404 page were written over it, the
    // comparison below would fail.
    missing.saveToFile = target.string();
    HttpResponse failed = exchange(std::move(missing));
    EXPECT_EQ(failed.status, 404);
    EXPECT_TRUE(failed.savedFile.empty());
    EXPECT_TRUE(readFile(target) == expected);
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"theme.thm"});

    HttpRequest unreachable;
    unreachable.url = "http://127.0.0.1:" + std::to_string(network_test::closedPort()) + "/file";
    // A new name this time: neither the target nor a temporary file may appear when the connection
    // is refused.
    unreachable.saveToFile = (folder_ / "other.thm").string();
    EXPECT_EQ(exchange(std::move(unreachable)).status, 0);
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{"theme.thm"});
}

TEST_F(HttpClientTest, DownloadIntoAMissingFolderFailsWithoutSending) {
    std::string base = startPlainServer();
    HttpRequest request;
    request.url = base + "/file";
    request.saveToFile = (folder_ / "no-such-folder" / "x.thm").string();
    // Even a failure this early must be reported from a frame, because the helper checks that
    // nothing was called back during send.
    HttpResponse r = exchange(std::move(request));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

// The exact request bytes, read by a bare listener: an HTTP library's header map is sorted.
TEST_F(HttpClientTest, HeadersGoOutInTheCallersOrderWithOnlyHostAndContentLengthAdded) {
    RawListener listener("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nserial: 7\r\nConnection: close\r\n\r\nok");
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/game";
    // Six bytes, two of them zero, so a body treated as a C string would be cut after the first
    // one.
    request.body = std::string("j\0\x02\0{}", 6);
    // The names are deliberately not in alphabetical order: a sorted map would move "c_version" to
    // the front. Its empty value must go out as "c_version:" and not be dropped, although libcurl
    // takes a custom header with nothing after the colon as a request to remove it.
    request.headers = {{"serial", "2"},
                       {"c_version", ""},
                       {"session-id", "abc"},
                       {"sign", "d41d8cd98f00b204e9800998ecf8427e"},
                       {"t", "1767225600"}};
    HttpResponse r = exchange(std::move(request));

    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.headerText.find("serial: 7\r\n"), std::string::npos);
    // An ASSERT, because taking the front of an empty list below would be undefined behaviour.
    ASSERT_EQ(listener.requests().size(), 1u);
    const std::string raw = listener.requests().front();
    // The complete head is compared, so a default such as Accept or Content-Type added by libcurl
    // would fail the test. The caller's headers carry no space after the colon, while the two
    // added ones do.
    const std::vector<std::string> expected = {
        "POST /game HTTP/1.1",
        "Host: 127.0.0.1:" + std::to_string(listener.port()),
        "serial:2",
        "c_version:",
        "session-id:abc",
        "sign:d41d8cd98f00b204e9800998ecf8427e",
        "t:1767225600",
        "Content-Length: 6",
    };
    EXPECT_EQ(network_test::headLines(raw), expected) << raw;
    // The body ends the request, so its last six bytes must be the body with both zeros in place.
    EXPECT_EQ(raw.substr(raw.size() - 6), std::string("j\0\x02\0{}", 6));
}

TEST_F(HttpClientTest, ACallersOwnContentTypeAndAcceptReplaceTheSuppressedOnes) {
    RawListener listener("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
    // One header gets a value of the caller's and the other is deliberately empty. Both must be
    // sent once as given, the empty one as a bare "Accept:". With no body set, the POST still
    // states a length of 0.
    request.headers = {{"Content-Type", "application/json"}, {"Accept", ""}};
    EXPECT_EQ(exchange(std::move(request)).status, 200);
    ASSERT_EQ(listener.requests().size(), 1u);
    const std::vector<std::string> expected = {"POST /x HTTP/1.1", "Host: 127.0.0.1:" + std::to_string(listener.port()),
                                               "Content-Type:application/json", "Accept:", "Content-Length: 0"};
    EXPECT_EQ(network_test::headLines(listener.requests().front()), expected);
}

TEST_F(HttpClientTest, ALargeBodyGoesOutAtOnceWithoutExpect) {
    RawListener listener("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/game";
    // Two megabytes, because for large HTTP/1.1 posts libcurl by default adds "Expect:
    // 100-continue" and waits for a go-ahead before it sends the body.
    request.body = bigPayload() + bigPayload();
    // Passed as a copy, since the body is compared with the received bytes afterwards.
    EXPECT_EQ(exchange(request).status, 200);
    ASSERT_EQ(listener.requests().size(), 1u);
    const std::string raw = listener.requests().front();
    // The search is pinned to position 0, so finding nothing means that the line does not begin
    // with "Expect".
    for (const auto& line : network_test::headLines(raw)) EXPECT_EQ(line.rfind("Expect", 0), std::string::npos) << line;
    EXPECT_TRUE(raw.substr(raw.size() - request.body.size()) == request.body);
}

TEST_F(HttpClientTest, HeadersThatWouldBreakTheRequestAreRefusedAndNothingIsSent) {
    RawListener listener("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Each entry breaks the head in its own way: a full line break in the value, a lone line feed,
    // a zero byte, an empty name, a space in the name and a colon in the name. The zero needs the
    // explicit length to survive.
    const std::vector<HttpHeader> bad = {
        {"session-id", "abc\r\nX-Injected: 1"},
        {"sign", "a\nb"},
        {"t", std::string("1\0", 2)},
        {"", "x"},
        {"se rial", "2"},
        {"serial:", "2"},
    };
    for (const auto& header : bad) {
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/game";
        // A good header goes first, so the bad one must refuse the whole request and not just be
        // left out of it.
        request.headers = {{"serial", "2"}, header};
        HttpResponse r = exchange(std::move(request));
        EXPECT_EQ(r.status, 0) << header.name;
        EXPECT_FALSE(r.error.empty()) << header.name;
    }
    // One listener serves all the cases, so this single check covers every refused request.
    EXPECT_TRUE(listener.requests().empty());
}

TEST_F(HttpClientTest, CancelledAndAbandonedRequestsNeverCallBack) {
    std::string base = startPlainServer();
    bool called = false;
    HttpRequest request;
    request.url = base + "/slow";
    request.onComplete = [&](const HttpResponse&) { called = true; };
    // Sent as a copy, because the same request is used again below with the client that is
    // destroyed.
    HttpClient::RequestId id = client_->send(request);
    // A few frames let the transfer begin. /slow holds back its answer, so the request is still
    // open when it is cancelled.
    engine::Director::instance().stepFrames(3);
    client_->cancel(id);
    EXPECT_EQ(client_->activeCount(), 0u);

    auto abandoned = std::make_unique<HttpClient>();
    abandoned->send(request);
    engine::Director::instance().stepFrames(3);
    abandoned.reset();
    // Frames after the client is gone would expose a completion that was still queued for it.
    engine::Director::instance().stepFrames(3);
    EXPECT_FALSE(called);

    // A completion may start the next request and may destroy its own client.
    auto owner = std::make_unique<HttpClient>();
    std::optional<int> second;
    HttpRequest first;
    first.url = base + "/hello";
    // Runs inside the client's own delivery, so the client must accept a new send at that moment.
    // The captured locals belong to the test body and outlive both callbacks.
    first.onComplete = [&](const HttpResponse&) {
        HttpRequest next;
        next.url = base + "/missing";
        next.onComplete = [&](const HttpResponse& r) {
            second = r.status;
            // Destroys the client from within its own callback, so the client must not touch its
            // members once the callback returns.
            owner.reset();
        };
        owner->send(std::move(next));
    };
    owner->send(std::move(first));
    runFramesUntil([&] { return second.has_value(); });
    // The 404 belongs to the second request; the first one asked for /hello, which answers 200.
    EXPECT_EQ(second, 404);
    EXPECT_EQ(owner, nullptr);
}

// Inherits the routes, the frame loop and the teardown, so just the server's transport differs
// from the plain tests.
class HttpsTest : public HttpClientTest {
protected:
    std::string startTlsServer(const network_test::ServerCertificate& cert) {
        auto server = std::make_unique<httplib::SSLServer>(cert.certFile.c_str(), cert.keyFile.c_str());
        // The routes are added through the base server type, so the TLS server answers the same
        // paths as the plain one.
        server_ = std::make_unique<LoopbackServer>(routes(std::move(server)));
        // Returns the port alone, because the tests choose the host name that the certificate is
        // checked against.
        return std::to_string(server_->port());
    }
};

TEST_F(HttpsTest, ThePeerAndTheHostNameAreVerifiedAgainstTheGivenAuthority) {
    network_test::TestAuthority authority(folder_.string(), "ours");
    network_test::TestAuthority stranger(folder_.string(), "stranger");
    // The certificate lists the address and the name separately, since a client matches an IP
    // address and a DNS name against different kinds of entry.
    std::string port = startTlsServer(authority.issue("loopback", {"IP:127.0.0.1", "DNS:localhost"}));

    struct Case {
        const char* what;
        std::string host;
        std::string caFile;
        int status;
    };
    // All cases reach the same server and differ in host or authority file. A missing authority
    // file must fail the request, not fall back to other certificates or skip the check.
    const Case cases[] = {
        {"trusted authority, address in the certificate", "127.0.0.1", authority.caFile(), 200},
        {"trusted authority, name in the certificate", "localhost", authority.caFile(), 200},
        {"another authority", "127.0.0.1", stranger.caFile(), 0},
        {"no authority file", "127.0.0.1", (folder_ / "missing.pem").string(), 0},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = "https://" + c.host + ":" + port + "/hello";
        request.caFile = c.caFile;
        request.timeoutSeconds = 5;
        HttpResponse r = exchange(std::move(request));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.error;
        if (c.status == 200) {
            EXPECT_EQ(r.body, "hello") << c.what;
        } else {
            EXPECT_FALSE(r.error.empty()) << c.what;
        }
    }
}

TEST_F(HttpsTest, ACertificateForAnotherHostIsRefused) {
    network_test::TestAuthority authority(folder_.string(), "ours");
    // The certificate is signed by the authority the client is given, so the signature is in order
    // and the mismatched name is left as the reason to refuse.
    std::string port = startTlsServer(authority.issue("elsewhere", {"DNS:elsewhere.test"}));
    HttpRequest request;
    request.url = "https://127.0.0.1:" + port + "/hello";
    request.caFile = authority.caFile();
    request.timeoutSeconds = 5;
    HttpResponse r = exchange(std::move(request));
    EXPECT_EQ(r.status, 0);
    // libcurl uses this code for a host name mismatch as well as for a certificate it cannot trace
    // to the authority.
    EXPECT_EQ(r.errorCode, CURLE_PEER_FAILED_VERIFICATION) << r.error;
}

}  // namespace
