#pragma once
// Misbehaviour of the stand-in download server: rules that make it answer chosen paths wrongly, for
// a number of requests or for ever.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace download_server {

enum class FaultKind {
    Status,    // an error status with a short body, e.g. 404 or 500
    Slow,      // the body in small pieces with a pause between them
    Truncate,  // the full length announced, half the body sent, then the connection closed
    Drop,      // the full length announced, no body at all, the connection closed
    Chunked,   // the body without an announced length
    WrongMd5,  // a JSON body's "md5" replaced by a digest of nothing it holds
    Corrupt,   // one byte in the middle of the body changed
    NotJson,   // status 200 with a body that is not JSON
};

struct Fault {
    std::string path;  // the request path; a trailing '*' matches every path beginning with the rest
    FaultKind kind = FaultKind::Status;
    int status = 0;  // for Status
    int times = -1;  // how many requests it spoils; -1 = all
};

// "PATH=KIND[:TIMES]", KIND being a status number or one of slow, truncate, drop, chunked,
// wrong-md5, corrupt, not-json. Empty (with `error` set) when the text is not such a rule.
std::optional<Fault> parseFault(std::string_view text, std::string* error);
std::string kindName(const Fault& fault);

bool pathMatches(std::string_view pattern, std::string_view path);

// The rules in force. Not locked: the server locks around it.
class FaultBook {
public:
    void add(Fault fault) { faults_.push_back(std::move(fault)); }
    void clear() { faults_.clear(); }
    // The first rule that matches the path and still has requests to spoil, counted down.
    std::optional<Fault> take(std::string_view path);

private:
    std::vector<Fault> faults_;
};

}  // namespace download_server
