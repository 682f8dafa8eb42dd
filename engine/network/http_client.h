#pragma once
// HTTP and HTTPS requests driven from the frame loop: every transfer advances once per frame and its
// progress and completion callbacks run on the game thread, never inside send().
//
// What goes on the wire: the request line, then the library's "Host" and, for a POST, its
// "Content-Length", and the caller's headers exactly in the caller's order. The library's own
// "Accept", "Content-Type" and "Expect" lines are suppressed (a caller may send its own), no
// "User-Agent" or "Accept-Encoding" is added, redirects are not followed and only http and https
// URLs are accepted. Nothing about a request (URL, headers, body) is written to the log.
//
// Every failure is folded into the response: no answer at all (refused, unresolved, timed out,
// bad certificate, refused input) gives status 0 and an error text; any answer gives its status.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpHeader {
    std::string name;
    std::string value;
};

enum class HttpMethod { Get, Post };

struct HttpProgress {
    std::int64_t received = 0;
    std::int64_t expected = -1;  // -1 while the size is not known
    std::int64_t sent = 0;
    std::int64_t toSend = 0;
};

struct HttpResponse;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent in this order, each as the name, a colon and the value with nothing added between; an
    // empty value still sends "name:". Names and values holding a line break or NUL, and names that
    // are empty or hold a colon, blank or semicolon, are refused (status 0, nothing is sent).
    std::vector<HttpHeader> headers;
    std::string body;           // the POST body (may be empty, or binary)
    double timeoutSeconds = 0;  // the whole exchange; 0 = no limit
    // Set: the body is written to a temporary file beside this path, which replaces the file only when
    // the exchange ends with a 2xx status; otherwise the temporary file goes and the old file stays.
    std::string saveToFile;
    // https: the certificate authorities the peer must chain to (PEM); empty = the system's. The peer
    // and the host name are always verified.
    std::string caFile;
    std::function<void(const HttpResponse&)> onComplete;
    // Called after a frame's step when the counts changed; not after the completion.
    std::function<void(const HttpProgress&)> onProgress;
};

struct HttpResponse {
    std::uint64_t id = 0;             // the id send() gave
    int status = 0;                   // 0 = no answer; see error
    std::string error;                // empty when an answer arrived
    int errorCode = 0;                // the transfer library's code, 0 when an answer arrived
    std::string headerText;           // the raw header block of the answer, status line included
    std::vector<HttpHeader> headers;  // the same, parsed, in order
    std::string body;                 // empty when the body went to a file
    std::string savedFile;            // the file written, when saveToFile was set and it succeeded

    bool answered() const { return status != 0; }
    // The first header of this name, compared without regard to case; empty when absent.
    std::string header(const std::string& name) const;
};

class HttpClient {
public:
    using RequestId = std::uint64_t;

    HttpClient();
    // Abandons the transfers still running: their callbacks are not called, partial files go.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request and gives its id (never 0). The callbacks come later, from the frame loop.
    RequestId send(HttpRequest request);
    // Stops a request; its callbacks are not called. Unknown or finished ids are ignored.
    void cancel(RequestId id);
    // Transfers started and not yet completed.
    std::size_t activeCount() const;

    // One step of every transfer, then the progress and completion callbacks. The frame loop calls
    // it once per frame while a transfer exists; tests may call it directly. It does not wait.
    void pump();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
