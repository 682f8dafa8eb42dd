#pragma once
// The stand-in download server: plain HTTP GETs of the files below a root folder whose layout is
// the URL's, so "/slots/versions/version_ctrl" is served from "<root>/slots/versions/version_ctrl".
// Only paths below "/slots/" are served, never anything outside the root. Fault rules spoil chosen
// answers; every answer is recorded.
//
// The server answers from its own threads; every member may be called from any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download_server/lib/faults.h"

namespace httplib {
class Server;
}

namespace download_server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::filesystem::path root;
    std::vector<Fault> faults;
    std::size_t slowChunkBytes = 1024;
    int slowPauseMs = 20;
    bool printRequests = false;  // one line per answer on standard output
};

// One answer, for the record.
struct Served {
    std::string path;
    int status = 0;     // what the status line said
    std::string fault;  // the fault applied, or empty
};

class DownloadServer {
public:
    explicit DownloadServer(ServerOptions options);
    ~DownloadServer();
    DownloadServer(const DownloadServer&) = delete;
    DownloadServer& operator=(const DownloadServer&) = delete;

    // Binds and starts answering; false (with `error`) when the port cannot be had.
    bool start(std::string* error);
    void stop();

    int port() const { return port_; }
    // "http://<host>:<port>", the start of every address.
    std::string baseUrl() const;
    const std::filesystem::path& root() const { return options_.root; }

    void addFault(Fault fault);
    void clearFaults();

    std::vector<Served> served() const;
    // Answers given for exactly this path.
    int countOf(const std::string& path) const;
    void clearServed();

private:
    void record(Served served);

    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    FaultBook faults_;
    std::vector<Served> served_;
};

// The file below `root` that a request path names, or empty when the path does not name one that
// may be served (outside "/slots/", a "..", "." or empty part, a backslash, a link leaving the root).
std::filesystem::path servedFile(const std::filesystem::path& root, const std::string& path);

}  // namespace download_server
