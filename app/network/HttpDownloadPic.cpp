/*
 * Downloads one file into the writable folder and reports to its caller. A request method stores
 * the callback, checks its arguments and sets the address and paths; sendMsg makes the folder and
 * send posts the GET. sendCallBack then follows a picture's redirect, hands an archive to
 * finishArchive, or reports the end. finished_ and m_curWWW together make late or foreign
 * callbacks do nothing. The pending callbacks own the downloader through a DownloadGuard, so it
 * must itself be held by a shared_ptr.
 */
#include "app/network/HttpDownloadPic.h"

#include <algorithm>
#include <cctype>

#include "app/Global.h"
#include "app/network/DownloadHttp.h"
#include "app/update/update_values.h"
#include "engine/base/log.h"
#include "engine/base/md5.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/zip_utils.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A name that stays inside its folder: no separators, not "." or "..", nothing but letters, digits,
// '.', '-' and '_'.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; });
}

std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Any other byte becomes its two hex digits: '|' is 0x7C, so c >> 4 gives 7, c & 15
            // gives 12, and the result is "%7C".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "scheme://host[:port]" of an address.
std::string origin(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const size_t path = url.find('/', scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

std::string configValue(const char* key) { return global().config.getString(key); }

}  // namespace

// Rides along with a request's callbacks: when the last of them goes without the request having
// ended (its run's client was discarded), the downloader lets go of its callback record.
class DownloadGuard {
public:
    explicit DownloadGuard(std::shared_ptr<HttpDownloadPic> owner) : owner_(std::move(owner)) {}
    ~DownloadGuard() {
        // At a normal end onRequestGone finds finished_ set, and after a redirect a different
        // m_curWWW, so it does nothing; id is 0 until send has filled it in. owner_ is released
        // after this body, so the downloader is still alive during the call.
        if (id) owner_->onRequestGone(id);
    }
    HttpDownloadPic& owner() { return *owner_; }
    HttpLayer::RequestId id = 0;

private:
    std::shared_ptr<HttpDownloadPic> owner_;
};

HttpDownloadPic::~HttpDownloadPic() = default;

void HttpDownloadPic::requestTheme(const std::string& version, int themetag, std::optional<CallbackRecord> callback) {
    // Stored before the checks, so that fail has a callback to report a refusal to.
    m_callback = std::move(callback);
    kind_ = Kind::Theme;
    if (themetag <= 0 || !update_values::isVersionText(version)) {
        fail("the theme " + std::to_string(themetag) + " version \"" + version.substr(0, 40) +
             "\" cannot name a package; nothing is asked for");
        return;
    }
    const std::string id = std::to_string(themetag);
    m_url = configValue("CONFIG_THEME_VERSION_URL") + id + "-" + version + ".thm";
    // Tag 12 is saved as "deploy/themes/12.thm" and unpacked into "deploy/themes/12/"; the
    // writable path is put in front where the paths are used.
    downloadPath = "deploy/themes/" + id + ".thm";
    packageName = "deploy/themes/" + id + "/";
    filetype = ".thm";
    sendMsg();
}

void HttpDownloadPic::requestPatches(bool isPch, const std::string& path, std::optional<CallbackRecord> callback,
                                     const std::string& md5) {
    m_callback = std::move(callback);
    kind_ = Kind::Patch;
    if (!isPlainFileName(path)) {
        fail("the patch file \"" + path.substr(0, 40) + "\" is not a plain file name; nothing is asked for");
        return;
    }
    m_url = configValue("CONFIG_PATCHES_URL") + path;
    downloadPath = "deploy/patches/" + path;
    packageName = "deploy/patches/";
    // Without isPch the filetype stays unset, so sendCallBack reports the saved file as done and
    // m_md5 is not read.
    if (isPch) filetype = ".pch";
    m_md5 = md5;
    sendMsg();
}

void HttpDownloadPic::requestPic(const std::string& url, const std::string& fileName,
                                 std::optional<CallbackRecord> callback) {
    m_callback = std::move(callback);
    kind_ = Kind::Picture;
    if (!isPlainFileName(fileName)) {
        fail("the picture name \"" + fileName.substr(0, 40) + "\" is not a plain file name; nothing is asked for");
        return;
    }
    if (!update_values::isWebAddress(url)) {
        fail("a picture is fetched over http or https only; nothing is asked for");
        return;
    }
    m_url = url;
    downloadPath = "userPhoto/" + fileName;
    packageName = "userPhoto/";
    sendMsg();
}

void HttpDownloadPic::sendMsg() {
    auto& files = engine::FileUtils::instance();
    files.createDirectory(files.getWritablePath() + packageName);
    redirects_ = 0;
    send(m_url);
}

void HttpDownloadPic::send(const std::string& url) {
    m_currentUrl = url;
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Get;
    request.url = url;
    request.timeoutSeconds = kTimeoutSeconds;
    request.saveToFile = engine::FileUtils::instance().getWritablePath() + downloadPath;
    // Both callbacks share one guard, so its destructor runs only when the last of them is gone.
    // Its id is filled in after the layer's send returns; until then onProgress would get 0.
    auto guard = std::make_shared<DownloadGuard>(shared_from_this());
    request.onProgress = [guard](const engine::HttpProgress& p) {
        guard->owner().onProgress(guard->id, p.received, p.expected);
    };
    request.onComplete = [guard](const engine::HttpResponse& r) { guard->owner().sendCallBack(r); };
    const HttpLayer::RequestId id = download_http::layer().send(std::move(request));
    guard->id = id;
    m_curWWW = id;
    m_statu = STATU::SENDING;
}

void HttpDownloadPic::onProgress(HttpLayer::RequestId id, std::int64_t received, std::int64_t expected) {
    if (finished_ || m_curWWW != id || !m_callback) return;
    // An unknown size is reported as 0 percent; 250 of 1000 bytes give 25.
    if (expected <= 0) {
        report(DownloadEvent::progress(0));
    } else if (received < expected) {
        report(DownloadEvent::progress(100.0 * static_cast<double>(received) / static_cast<double>(expected)));
    }
    // Once every announced byte is in, only the completion reports 100.
}

// No report is made here: the callback is dropped uncalled, which frees parameters that may hold
// this downloader.
void HttpDownloadPic::onRequestGone(HttpLayer::RequestId id) {
    if (finished_ || m_curWWW != id) return;
    engine::logInfo("" + downloadPath + " abandoned without an answer");
    finished_ = true;
    m_curWWW.reset();
    m_callback.reset();
}

void HttpDownloadPic::sendCallBack(const engine::HttpResponse& response) {
    if (finished_ || m_curWWW != response.id) return;
    // True means that followRedirect has sent the next request or has already failed this one, so
    // nothing more may be reported for this response.
    if (kind_ == Kind::Picture && followRedirect(response)) return;
    if (response.status == 200) {
        const std::string saved = response.savedFile.empty()
                                      ? engine::FileUtils::instance().getWritablePath() + downloadPath
                                      : response.savedFile;
        if (filetype && endsWith(m_url, *filetype)) {
            finishArchive(saved);
            return;
        }
        report(DownloadEvent::done());
        return;
    }
    if (response.answered())
        fail("status " + std::to_string(response.status));
    else
        fail("no answer (error " + std::to_string(response.errorCode) + ": " + response.error + ")");
}

bool HttpDownloadPic::followRedirect(const engine::HttpResponse& response) {
    const int s = response.status;
    if (s != 301 && s != 302 && s != 303 && s != 307 && s != 308) return false;
    std::string location = response.header("Location");
    // A redirect without a Location is left to sendCallBack, which fails it with its status.
    if (location.empty()) return false;
    // The "//" form is tested first since it also starts with '/': "//host/a" takes only the
    // scheme of the current address, "/a" its scheme and host. Other forms go to the check below
    // unchanged.
    if (location.rfind("//", 0) == 0)
        location = m_currentUrl.substr(0, m_currentUrl.find("://") + 1) + location;
    else if (location.front() == '/')
        location = origin(m_currentUrl) + location;
    if (!update_values::isWebAddress(location)) {
        fail("a redirect to an address that is not http or https was refused");
        return true;
    }
    // Tested before the increment, so exactly kMaxRedirects hops are followed and the next one
    // fails.
    if (redirects_ >= kMaxRedirects) {
        fail("more than " + std::to_string(kMaxRedirects) + " redirects");
        return true;
    }
    ++redirects_;
    send(location);
    return true;
}

void HttpDownloadPic::finishArchive(const std::string& savedFile) {
    auto& files = engine::FileUtils::instance();
    if (*filetype == ".pch") {
        const std::string digest = engine::md5File(savedFile);
        // An empty m_md5 counts as a mismatch. Both digests are lowered, since hex digits may come
        // in either case.
        if (m_md5.empty() || lower(digest) != lower(m_md5)) {
            files.removeFile(savedFile);
            fail("the archive's digest differs from the published one; it was deleted");
            return;
        }
    }
    const engine::UnzipResult unpacked =
        engine::TolvanZipUtils::create()->uncompressDir(savedFile, files.getWritablePath() + packageName);
    files.removeFile(savedFile);
    if (!unpacked.ok) {
        fail("the archive could not be unpacked: " + unpacked.error);
        return;
    }
    files.purgeCachedEntries();  // its files may now hide files found before
    // Reported last, so the callback runs when the files are in place and the cache is purged.
    report(DownloadEvent::done());
}

void HttpDownloadPic::report(const DownloadEvent& event) {
    const bool final = event.isDone() || event.isFailed();
    if (final) finished_ = true;
    if (!m_callback) return;
    // The record is copied, so its function and parameters survive the reset while the callback
    // runs. finished_ is already set for a final report, and no member is touched after the call,
    // which may release the downloader.
    CallbackRecord record = *m_callback;
    if (final) m_callback.reset();  // parameters that hold this downloader let it go now
    if (record.callback) record.callback(event, record.params);
}

void HttpDownloadPic::fail(const std::string& why) {
    engine::logWarning("" + (downloadPath.empty() ? std::string("a request") : downloadPath) + " failed: " + why);
    // A request that was sent has an id, and its failure arrives with a completion on the frame
    // loop, so it can be reported at once.
    if (m_curWWW) {
        report(DownloadEvent::failed());
        return;
    }
    // Refused before anything was sent: the report still comes from the frame loop, not from the call.
    finished_ = true;
    // The task holds the downloader until it has reported, even if the caller lets go; the address
    // in the key keeps two waiting refusals apart.
    auto self = shared_from_this();
    engine::Director::instance().scheduler().scheduleOnce(
        [self](float) { self->report(DownloadEvent::failed()); }, nullptr, 0,
        "DownloadPic.refused." + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
}

void HttpDownloadPic::getFBIdByToken(const std::string& token) {
    const std::string appId = configValue("CONFIG_FB_APP_ID");
    const std::string secret = configValue("CONFIG_FB_APP_SECRET");
    const std::string base = configValue("CONFIG_FB_GRAPH_URL");
    if (appId.empty() || secret.empty() || base.empty()) {
        engine::logWarning(
            "the token inspection needs the settings CONFIG_FB_APP_ID, "
            "CONFIG_FB_APP_SECRET and CONFIG_FB_GRAPH_URL; nothing was sent");
        return;
    }
    if (base.rfind("https://", 0) != 0) {
        engine::logWarning("the token inspection goes over https only; nothing was sent");
        return;
    }
    engine::HttpRequest request;
    // The id and the secret are joined with '|' and then encoded as one value, so the bar goes out
    // as "%7C".
    request.url = base + "/debug_token?input_token=" + percentEncoded(token) +
                  "&access_token=" + percentEncoded(appId + "|" + secret);
    request.timeoutSeconds = kTimeoutSeconds;
    // Captures nothing, so the answer needs no downloader and leaves its state alone.
    request.onComplete = [](const engine::HttpResponse& r) {
        // remote_fb_callback: the body names the account, so it stays out of the log.
        if (r.status == 200)
            engine::logDebug("the token inspection answered");
        else if (r.answered())
            engine::logDebug("the token inspection answered with status " + std::to_string(r.status));
    };
    download_http::layer().send(std::move(request));
}
