/*
 * Runs HTTP transfers without blocking, on the transfer library's multi interface. send() sets up
 * a transfer and puts it in the running map; a pump, scheduled on the director while there is
 * work, moves the data along, collects progress and results in a list, and calls the request's
 * callbacks only when the finished transfers are off its books. A request that cannot start takes
 * the same way out, so its error also arrives from a later pump and not from inside send().
 * Callbacks may send, cancel, pump or destroy the client, and the pump's state is arranged around
 * that.
 */
#include "engine/network/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/transfer_files.h"

namespace engine {
namespace {

// Header names compare without regard to case. Each char is passed as unsigned, since tolower is
// undefined for negative values.
bool sameName(const std::string& a, const char* b) {
    std::string lowered(a.size(), '\0');
    std::transform(a.begin(), a.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string other(b);
    std::transform(other.begin(), other.end(), other.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered == other;
}

std::string trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Why a header cannot go out as given, or empty when it can.
std::string headerProblem(const HttpHeader& header) {
    if (header.name.empty()) return "a request header has no name";
    // A colon would end the name early, and a semicolon is the library's mark for a header with an
    // empty value. The test u <= ' ' catches the space and the control characters below it.
    for (char c : header.name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == ':' || c == ';' || u <= ' ' || u == 0x7f)
            return "the request header name \"" + header.name + "\" is not allowed";
    }
    // A line break would start a new header line of its own, and a zero byte would cut the line
    // short when it is passed on as a C string.
    for (char c : header.value)
        if (c == '\r' || c == '\n' || c == '\0')
            return "the value of request header \"" + header.name + "\" holds a line break";
    return {};
}

// The line the transfer library sends as given. It drops "name:" when nothing but blanks follows the
// colon (that form removes a header of its own), so an empty value takes its "name;" form, which it
// sends as "name:".
std::string headerLine(const HttpHeader& header) {
    if (header.value.find_first_not_of(" \t") == std::string::npos) return header.name + ";";
    return header.name + ":" + header.value;
}

void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) logError("http: the transfer library did not start");
    });
}

}  // namespace

// The first match wins when a header came several times. An absent header and an empty one give
// the same empty string.
std::string HttpResponse::header(const std::string& name) const {
    for (const auto& h : headers)
        if (sameName(h.name, name.c_str())) return h.value;
    return {};
}

// The library keeps raw pointers to a Transfer and to its error buffer, so a Transfer is held by
// unique_ptr and must not change its address between configure() and the cleanup of its handle.
struct HttpClient::Impl {
    struct Transfer {
        RequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpRequest request;
        HttpResponse response;
        std::FILE* file = nullptr;
        std::string tempPath;
        bool writeFailed = false;
        HttpProgress progress;
        bool progressChanged = false;
        char errorText[CURL_ERROR_SIZE] = {};

        ~Transfer() {
            if (headerList) curl_slist_free_all(headerList);
            if (easy) curl_easy_cleanup(easy);
            discardFile();
        }
        // May be called repeatedly. An empty tempPath means there is nothing to delete, which is
        // how a finished download escapes removal.
        void discardFile() {
            if (file) std::fclose(file);
            file = nullptr;
            if (!tempPath.empty()) {
                std::remove(tempPath.c_str());
                releaseTransferFile(tempPath);
            }
            tempPath.clear();
        }
    };

    // A callback waiting to be called in the current pump, with what it receives.
    struct Delivery {
        RequestId id = 0;
        // Set by cancel() when a callback of the same pump cancels a request whose delivery is
        // already queued.
        bool cancelled = false;
        std::function<void(const HttpResponse&)> complete;
        HttpResponse response;
        std::function<void(const HttpProgress&)> progress;
        HttpProgress counts;
    };

    HttpClient* owner = nullptr;
    CURLM* multi = nullptr;
    std::map<RequestId, std::unique_ptr<Transfer>> running;
    std::vector<std::unique_ptr<Transfer>> failedAtStart;  // completed at the next pump
    std::vector<Delivery>* delivering = nullptr;           // the current pump's list, while it runs
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    RequestId nextId = 1;
    std::string pumpKey;

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        if (!t->file) {
            t->response.body.append(data, bytes);
            return bytes;
        }
        if (std::fwrite(data, 1, bytes, t->file) != bytes) {
            t->writeFailed = true;
            return 0;  // aborts the transfer
        }
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        std::string_view line(data, bytes);
        // Only the last header block counts (an interim "100 Continue" has its own).
        if (line.substr(0, 5) == "HTTP/") {
            t->response.headerText.clear();
            t->response.headers.clear();
        }
        t->response.headerText.append(line);
        // Splits at the first colon only, so a value such as 10:20:30 stays whole. The status line
        // goes to headerText but not to headers.
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && line.substr(0, 5) != "HTTP/")
            t->response.headers.push_back({trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1))});
        return bytes;
    }

    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
        auto* t = static_cast<Transfer*>(user);
        // The library reports an unknown download size as 0, passed on as -1. Several calls
        // between two pumps leave one mark, so the callback sees just the latest counts.
        HttpProgress now{dlNow, dlTotal > 0 ? dlTotal : -1, ulNow, ulTotal};
        if (now.received != t->progress.received || now.expected != t->progress.expected ||
            now.sent != t->progress.sent || now.toSend != t->progress.toSend) {
            t->progress = now;
            t->progressChanged = true;
        }
        return 0;
    }

    Impl() {
        initLibraryOnce();
        multi = curl_multi_init();
        if (!multi) logError("http: no transfer handle could be made");
    }

    ~Impl() {
        *alive = false;
        // Each handle leaves the multi handle before the transfer's destructor cleans it up, and
        // the multi handle goes after them. Callbacks of unfinished requests are not called.
        for (auto& [id, t] : running) curl_multi_remove_handle(multi, t->easy);
        running.clear();
        failedAtStart.clear();
        if (multi) curl_multi_cleanup(multi);
        disarmPump();
    }

    void armPump() {
        auto& scheduler = Director::instance().scheduler();
        // One pump serves all transfers, so a send while it is scheduled adds nothing. The
        // scheduled callback holds a plain pointer to the client, and the destructor must
        // therefore unschedule it.
        if (scheduler.isScheduled(pumpKey, nullptr)) return;
        HttpClient* client = owner;
        scheduler.schedule([client](float) { client->pump(); }, nullptr, 0, Scheduler::kRepeatForever, 0, pumpKey);
    }

    void disarmPump() {
        if (Director::alive()) Director::instance().scheduler().unschedule(pumpKey, nullptr);
    }

    // Status 0 marks a request without a usable answer. Any part of a body already received is
    // dropped; headers that arrived stay.
    void fail(Transfer& t, std::string error, int code) {
        t.response.status = 0;
        t.response.error = std::move(error);
        t.response.errorCode = code;
        t.response.body.clear();
        t.discardFile();
    }

    // Sets every option of a transfer; empty on success, else why it cannot start.
    std::string configure(Transfer& t) {
        const HttpRequest& r = t.request;
        for (const auto& h : r.headers) {
            std::string problem = headerProblem(h);
            if (!problem.empty()) return problem;
        }
        t.easy = curl_easy_init();
        if (!t.easy || !multi) return "no transfer could be made";
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A redirect is not followed but returned to the caller, as its 3xx status with the
        // headers that came with it.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        if (r.method == HttpMethod::Post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The library does not copy the body: these bytes must stay untouched in t.request
            // until the transfer ends. The size is given because the body may contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }

        auto callerSends = [&](const char* name) {
            return std::any_of(r.headers.begin(), r.headers.end(),
                               [&](const HttpHeader& h) { return sameName(h.name, name); });
        };
        std::vector<std::string> lines;
        for (const auto& h : r.headers) lines.push_back(headerLine(h));
        // The library's own lines that are not ours to send; "Host" and "Content-Length" stay.
        for (const char* own : {"Accept", "Expect", "Content-Type"})
            if (!callerSends(own)) lines.push_back(std::string(own) + ":");
        // The list copies each line. A failed append returns null and leaves the old list intact,
        // so headerList still owns it and the destructor frees it.
        for (const auto& line : lines) {
            curl_slist* grown = curl_slist_append(t.headerList, line.c_str());
            if (!grown) return "the request headers could not be stored";
            t.headerList = grown;
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

        // Rounded to the nearest millisecond, so 0.0296 gives 30. Zero or less sets no limit.
        if (r.timeoutSeconds > 0)
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000.0 + 0.5));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!r.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, r.caFile.c_str());

        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);

        // The file comes last, so a request refused earlier leaves nothing on disk. mkstemp writes
        // the real name into pattern, and tempPath takes it at once so that a later failure
        // deletes the file.
        if (!r.saveToFile.empty()) {
            std::string pattern = partialFilePattern(r.saveToFile);
            int fd = mkstemp(pattern.data());
            if (fd < 0) return "cannot create a file beside " + r.saveToFile;
            t.tempPath = pattern;
            claimTransferFile(pattern);
            t.file = fdopen(fd, "wb");
            if (!t.file) {
                close(fd);
                return "cannot write a file beside " + r.saveToFile;
            }
        }
        return {};
    }

    // Fills the response of a transfer the library has finished with `result`.
    void complete(Transfer& t, CURLcode result) {
        // Checked before result, which is an error too in this case but does not name the file.
        if (t.writeFailed) {
            fail(t, "the download could not be written beside " + t.request.saveToFile,
                 static_cast<int>(CURLE_WRITE_ERROR));
            return;
        }
        if (result != CURLE_OK) {
            std::string text = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(result));
            fail(t, std::move(text), static_cast<int>(result));
            return;
        }
        // Must be a long, the type the library writes. Statuses such as 404 arrive here as
        // completed transfers without an error text.
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = static_cast<int>(status);
        if (!t.file) return;
        // Closing flushes what is still buffered, so a full disk may show only now. file is nulled
        // whatever the outcome, since a second fclose would be invalid.
        bool closed = std::fclose(t.file) == 0;
        t.file = nullptr;
        // An answer outside 2xx leaves the target file as it was, and its content goes with the
        // temporary file: response.body stays empty.
        if (status < 200 || status > 299) {
            t.discardFile();
            return;
        }
        if (!closed || std::rename(t.tempPath.c_str(), t.request.saveToFile.c_str()) != 0) {
            fail(t, "the download could not be saved as " + t.request.saveToFile, static_cast<int>(CURLE_WRITE_ERROR));
            return;
        }
        releaseTransferFile(t.tempPath);
        t.tempPath.clear();
        t.response.savedFile = t.request.saveToFile;
    }

    // Moves the callback and the response out, so the transfer can be destroyed before the
    // callback runs.
    static Delivery completion(Transfer& t) {
        Delivery d;
        d.id = t.id;
        d.complete = std::move(t.request.onComplete);
        d.response = std::move(t.response);
        return d;
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->pumpKey = "engine.http_client." + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

HttpClient::~HttpClient() = default;

HttpClient::RequestId HttpClient::send(HttpRequest request) {
    Impl& im = *impl_;
    auto t = std::make_unique<Impl::Transfer>();
    t->id = im.nextId++;
    t->request = std::move(request);
    t->response.id = t->id;
    RequestId id = t->id;
    std::string problem = im.configure(*t);
    if (problem.empty() && curl_multi_add_handle(im.multi, t->easy) != CURLM_OK)
        problem = "the transfer could not be started";
    if (problem.empty()) {
        im.running.emplace(id, std::move(t));
    } else {
        im.fail(*t, std::move(problem), static_cast<int>(CURLE_FAILED_INIT));
        im.failedAtStart.push_back(std::move(t));
    }
    im.armPump();
    return id;
}

void HttpClient::cancel(RequestId id) {
    Impl& im = *impl_;
    if (auto it = im.running.find(id); it != im.running.end()) {
        curl_multi_remove_handle(im.multi, it->second->easy);
        im.running.erase(it);
    }
    std::erase_if(im.failedAtStart, [&](const auto& t) { return t->id == id; });
    // Entries of the running pump cannot be erased while it walks them, so they are marked and
    // passed over. This covers progress and completion alike.
    if (im.delivering)
        for (auto& d : *im.delivering)
            if (d.id == id) d.cancelled = true;
}

std::size_t HttpClient::activeCount() const { return impl_->running.size() + impl_->failedAtStart.size(); }

void HttpClient::pump() {
    Impl& im = *impl_;
    if (im.delivering) return;  // a callback pumping again: the running pump delivers
    std::vector<Impl::Delivery> deliveries;

    int stillRunning = 0;
    if (!im.running.empty()) curl_multi_perform(im.multi, &stillRunning);
    // Progress is queued ahead of completions, so a request's last counts reach it before its
    // response.
    for (auto& [id, t] : im.running) {
        if (!t->progressChanged || !t->request.onProgress) continue;
        t->progressChanged = false;
        Impl::Delivery d;
        d.id = id;
        d.progress = t->request.onProgress;
        d.counts = t->progress;
        deliveries.push_back(std::move(d));
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(im.multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message lives inside the transfer: copy what it says before the transfer goes.
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        Impl::Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        auto it = t ? im.running.find(t->id) : im.running.end();
        if (it == im.running.end()) continue;
        // The order matters: the results are moved out first, then the handle leaves the multi
        // handle, and the erase destroys both the transfer and its handle.
        im.complete(*t, result);
        deliveries.push_back(Impl::completion(*t));
        curl_multi_remove_handle(im.multi, easy);
        im.running.erase(it);
    }
    for (auto& t : im.failedAtStart) deliveries.push_back(Impl::completion(*t));
    im.failedAtStart.clear();

    // Callbacks may send, cancel or even destroy this client: check after each one.
    std::shared_ptr<bool> alive = im.alive;
    im.delivering = &deliveries;
    for (size_t i = 0; i < deliveries.size(); ++i) {
        Impl::Delivery& d = deliveries[i];
        if (d.cancelled) continue;
        if (d.complete)
            guardCall("http completion", [&] { d.complete(d.response); });
        else if (d.progress)
            guardCall("http progress", [&] { d.progress(d.counts); });
        // The client is gone: im may not be touched again, not even to reset delivering, while
        // deliveries is a local list and still valid.
        if (!*alive) return;
    }
    im.delivering = nullptr;
    // A request sent by a callback is in one of these lists by now and keeps the pump scheduled.
    if (im.running.empty() && im.failedAtStart.empty()) im.disarmPump();
}

}  // namespace engine
