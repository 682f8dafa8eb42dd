/*
 * Serves the files below a root folder over HTTP and can spoil chosen answers on request. start
 * binds the port and runs the listener on its own thread; for each GET the handler maps the path
 * to a file, takes a fault if one is waiting, answers and records the request. The faults and the
 * record are shared between request threads and the owner of the server, and mutex_ guards both.
 * stop ends the listener and joins its thread, and the destructor calls it too.
 */
#include "download_server/lib/download_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/listener_setup.h"

namespace download_server {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServedPrefix = "/slots/";
constexpr const char* kWrongDigest = "0123456789abcdef0123456789abcdef";

// A file that cannot be opened reads as an empty body. Binary mode keeps the bytes exactly as
// stored.
std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string contentType(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".pch" || ext == ".thm") return "application/zip";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg") return "image/jpeg";
    return "application/octet-stream";
}

std::string withWrongDigest(const std::string& body) {
    // Parsing without exceptions yields a discarded value for text that is not JSON. That is not
    // an object, so such a body goes out unchanged, as does one without "md5".
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object() || !doc.contains("md5")) return body;
    doc["md5"] = kWrongDigest;
    return doc.dump();
}

// Sends the body in small pieces with a pause between them.
void answerSlowly(httplib::Response& res, std::string body, const std::string& type, std::size_t chunk, int pauseMs) {
    // The length has to be read before the move below empties the body.
    const std::size_t length = body.size();
    // The provider runs after the request handler has returned, so it must own the bytes. The
    // shared pointer lets copies of the lambda use one body.
    auto held = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(length, type,
                             [held, chunk, pauseMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The last piece may be shorter: 10 bytes in chunks of 4 go out
                                 // as 4, 4 and 2. The chunk size must be above zero, or the offset
                                 // would never advance.
                                 const std::size_t n = std::min(chunk, held->size() - offset);
                                 if (!sink.write(held->data() + offset, n)) return false;
                                 std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                                 return true;
                             });
}

// Announces the whole length, sends `sent` bytes of it, then gives up (the connection closes).
void answerCut(httplib::Response& res, std::string body, const std::string& type, std::size_t sent) {
    // The length comes from the full body, not from the part held, so the client waits for more
    // than it gets. For 1000 bytes cut at 500, it is told 1000.
    const std::size_t length = body.size();
    auto held = std::make_shared<std::string>(body.substr(0, sent));
    res.set_content_provider(length, type, [held](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset < held->size()) sink.write(held->data() + offset, held->size() - offset);
        return false;
    });
}

void answerChunked(httplib::Response& res, std::string body, const std::string& type) {
    auto held = std::make_shared<std::string>(std::move(body));
    res.set_chunked_content_provider(type, [held](std::size_t offset, httplib::DataSink& sink) {
        // No total length is announced, so the client learns the end only from done(). A body of
        // 10000 bytes goes out as 4096, 4096 and 1808; an empty one goes straight to done().
        if (offset < held->size()) {
            const std::size_t n = std::min<std::size_t>(4096, held->size() - offset);
            return sink.write(held->data() + offset, n);
        }
        sink.done();
        return true;
    });
}

}  // namespace

fs::path servedFile(const fs::path& root, const std::string& path) {
    // rfind at position 0 is a starts-with test. A backslash is refused because Windows treats it
    // as a separator, which the loop below would not split on.
    if (path.rfind(kServedPrefix, 0) != 0 || path.find('\\') != std::string::npos) return {};
    // The leading slash must go, because joining the root with an absolute path would discard the
    // root.
    const std::string relative = path.substr(1);
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('/', start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Refuses "/slots/a/../b" for its "..", and "/slots//a" and "/slots/" for their empty
        // parts.
        if (part.empty() || part == "." || part == "..") return {};
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
    const fs::path file = fs::weakly_canonical(root / relative, ec);
    if (ec) return {};
    // Symbolic links are resolved by now, so a link leading out of the root is refused. Whole path
    // elements are compared, not characters, so a root of /data does not match /database.
    const auto [rootEnd, fileAt] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), file.begin(), file.end());
    if (rootEnd != canonicalRoot.end() || !fs::is_regular_file(file)) return {};
    return file;
}

DownloadServer::DownloadServer(ServerOptions options) : options_(std::move(options)) {
    for (auto& fault : options_.faults) faults_.add(fault);
}

DownloadServer::~DownloadServer() { stop(); }

bool DownloadServer::start(std::string* error) {
    http_ = std::make_unique<httplib::Server>();
    // The options take effect when the socket is created, so this must come before binding.
    stand_in::setUpListener(*http_);
    http_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Served served{req.path, 200, {}};
        const fs::path file = servedFile(options_.root, req.path);
        // The 404 is settled before faults are looked at, so a fault waiting for this path is not
        // used up.
        if (file.empty()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            served.status = 404;
            record(std::move(served));
            return;
        }
        std::string body = readWhole(file);
        const std::string type = contentType(file);
        std::optional<Fault> fault;
        {
            // The lock ends with this block because record takes the same mutex later in the
            // handler.
            std::lock_guard lock(mutex_);
            fault = faults_.take(req.path);
        }
        if (fault) served.fault = kindName(*fault);
        res.status = 200;
        // Without a fault the switch enters the Status case, whose else branch sends the plain
        // file.
        switch (fault ? fault->kind : FaultKind::Status) {
            case FaultKind::Status:
                if (fault) {
                    res.status = fault->status;
                    res.set_content("fault", "text/plain");
                } else {
                    res.set_content(body, type);
                }
                break;
            case FaultKind::Slow:
                answerSlowly(res, std::move(body), type, options_.slowChunkBytes, options_.slowPauseMs);
                break;
            case FaultKind::Truncate: answerCut(res, body, type, body.size() / 2); break;
            case FaultKind::Drop: answerCut(res, body, type, 0); break;
            case FaultKind::Chunked: answerChunked(res, std::move(body), type); break;
            case FaultKind::WrongMd5: res.set_content(withWrongDigest(body), type); break;
            case FaultKind::Corrupt:
                // XOR with a value other than zero always changes the byte while the length stays
                // the same, so only a check of the content can notice. An empty body has no byte
                // to change.
                if (!body.empty()) body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5a);
                res.set_content(body, type);
                break;
            case FaultKind::NotJson: res.set_content("<html>down for maintenance</html>", "text/html"); break;
        }
        // Slow, cut and chunked bodies are sent after the handler returns, so a request is
        // recorded before its body has gone out. A cut answer is still recorded with status 200.
        served.status = res.status;
        record(std::move(served));
    });

    // Port 0 lets the system choose a free port. A failed bind gives a value of 0 or less on
    // either path.
    port_ = options_.port == 0 ? http_->bind_to_any_port(options_.host)
                               : (http_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        if (error) *error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
        http_.reset();
        port_ = 0;
        return false;
    }
    // Binding has already happened on the calling thread, so a busy port is reported by start
    // itself and port_ is known before the thread runs.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Waits until the listener is running, so callers can connect as soon as start returns. It
    // gives up after 5000 sleeps of one millisecond, at least five seconds.
    for (int waited = 0; !http_->is_running(); ++waited) {
        if (waited == 5000) {
            if (error) *error = "the server did not start listening";
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DownloadServer::stop() {
    // Makes a second call do nothing, as when the destructor follows an explicit stop.
    if (!http_) return;
    http_->stop();
    // The thread uses http_ until listen_after_bind returns, so it must be joined before the
    // server is destroyed.
    if (thread_.joinable()) thread_.join();
    http_.reset();
}

std::string DownloadServer::baseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_); }

void DownloadServer::addFault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.add(std::move(fault));
}

void DownloadServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<Served> DownloadServer::served() const {
    // A copy is returned, so the caller can read it while further requests are recorded.
    std::lock_guard lock(mutex_);
    return served_;
}

int DownloadServer::countOf(const std::string& path) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    // The comparison adds 0 or 1. Requests answered with 404 count too.
    for (const auto& s : served_) count += s.path == path;
    return count;
}

void DownloadServer::clearServed() {
    std::lock_guard lock(mutex_);
    served_.clear();
}

void DownloadServer::record(Served served) {
    // Holding the lock while printing keeps lines from parallel requests in the same order as
    // served_.
    std::lock_guard lock(mutex_);
    if (options_.printRequests)
        std::printf("GET %s %d%s\n", served.path.c_str(), served.status,
                    served.fault.empty() ? "" : (" (fault " + served.fault + ")").c_str());
    if (options_.printRequests) std::fflush(stdout);
    served_.push_back(std::move(served));
}

}  // namespace download_server
