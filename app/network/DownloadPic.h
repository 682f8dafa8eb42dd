#pragma once
// The downloader of one file: a machine theme package, a patch archive or a picture, fetched with an
// HTTP GET into the writable folder. A downloader serves one request: the caller creates it, starts
// one request and keeps it until its final report (callers that fetch packages hold it in their
// `params`). Reports arrive on the frame loop.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What a download callback receives first: progress {arg below 100}, done {arg = 100: the file is saved
// and, for an archive, verified and unpacked}, or failed {code = 0}. Callers tell the forms apart by
// whether `arg` is present and show its whole part.
struct DownloadEvent {
    std::optional<double> arg;
    std::optional<int> code;

    static DownloadEvent progress(double percent) { return {percent, std::nullopt}; }
    static DownloadEvent done() { return {100.0, std::nullopt}; }
    static DownloadEvent failed() { return {std::nullopt, 0}; }
    bool isDone() const { return arg && *arg >= 100; }
    bool isFailed() const { return !arg; }
};

class DownloadPic {
public:
    // Every report calls `callback` with the report and the caller's `params`, unchanged. After its
    // final report (done or failed) a downloader drops its callback record, so parameters that hold the
    // downloader itself release it then.
    struct CallbackRecord {
        std::function<void(const DownloadEvent& event, const std::any& params)> callback;
        std::any params;
    };
    using Factory = std::function<std::shared_ptr<DownloadPic>()>;

    virtual ~DownloadPic() = default;

    // A new downloader waiting for its request, from the installed factory; none (logged) when no
    // downloader is part of the client.
    static std::shared_ptr<DownloadPic> create();
    // Installs the factory (the file downloads install theirs; tests install fakes). Gives the previous one.
    static Factory setFactory(Factory factory);

    // The package `themetag`-`version`.thm from the theme server, unpacked into "deploy/themes/<id>/".
    virtual void requestTheme(const std::string& version, int themetag, std::optional<CallbackRecord> callback) = 0;
    // The patch file `path` from the patch server into "deploy/patches/"; with `isPch` it is compared
    // with `md5` and unpacked there.
    virtual void requestPatches(bool isPch, const std::string& path, std::optional<CallbackRecord> callback,
                                const std::string& md5) = 0;
    // A picture from any address, saved as "userPhoto/" + fileName.
    virtual void requestPic(const std::string& url, const std::string& fileName,
                            std::optional<CallbackRecord> callback) = 0;
};
