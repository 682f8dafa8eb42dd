#pragma once
// The client's downloader: one GET into the writable folder with progress, a digest check for patch
// archives and safe unpacking of archives, reported to the caller's callback on the frame loop.
//
// The reply is streamed into a temporary file beside its target, which replaces the target only once
// the whole answer has arrived with status 200, so a failed download never spoils an earlier file.
// An archive is unpacked only as a whole (see engine::TolvanZipUtils); one that cannot be unpacked is
// a failed download. Server values that become file names (theme ids and versions, patch files) are
// checked before anything is sent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/network/DownloadPic.h"
#include "app/network/HttpLayer.h"

class HttpDownloadPic final : public DownloadPic, public std::enable_shared_from_this<HttpDownloadPic> {
public:
    static constexpr double kTimeoutSeconds = 30;
    static constexpr int kMaxRedirects = 5;  // pictures only: social-network photos redirect

    enum class STATU { WAIT = 0, SENDING = 2 };

    ~HttpDownloadPic() override;

    void requestTheme(const std::string& version, int themetag, std::optional<CallbackRecord> callback) override;
    void requestPatches(bool isPch, const std::string& path, std::optional<CallbackRecord> callback,
                        const std::string& md5) override;
    void requestPic(const std::string& url, const std::string& fileName,
                    std::optional<CallbackRecord> callback) override;

    // Asks the social network which account a user token belongs to. The app id and secret are
    // settings (CONFIG_FB_APP_ID, CONFIG_FB_APP_SECRET), as is the endpoint's base address
    // (CONFIG_FB_GRAPH_URL, https only); without them nothing is sent. Only the answer's status is
    // logged: its body carries account data.
    void getFBIdByToken(const std::string& token);

    // ---- state ----
    STATU statu() const { return m_statu; }
    const std::string& url() const { return m_url; }
    const std::string& savedPath() const { return downloadPath; }
    bool hasCallback() const { return m_callback.has_value(); }

private:
    friend class DownloadGuard;
    enum class Kind { Theme, Patch, Picture };

    void sendMsg();
    void send(const std::string& url);
    void onProgress(HttpLayer::RequestId id, std::int64_t received, std::int64_t expected);
    void sendCallBack(const engine::HttpResponse& response);
    // The request in flight went away unanswered (its run ended): the callback record goes with it.
    void onRequestGone(HttpLayer::RequestId id);
    bool followRedirect(const engine::HttpResponse& response);
    void finishArchive(const std::string& savedFile);
    void report(const DownloadEvent& event);
    void fail(const std::string& why);

    std::optional<CallbackRecord> m_callback;
    std::string m_url;
    std::string m_currentUrl;  // m_url, or where it redirected to
    std::string downloadPath;
    std::string packageName;
    std::optional<std::string> filetype;
    std::string m_md5;
    Kind kind_ = Kind::Picture;
    std::optional<HttpLayer::RequestId> m_curWWW;
    STATU m_statu = STATU::WAIT;
    int redirects_ = 0;
    bool finished_ = false;
};
