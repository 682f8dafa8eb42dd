/*
 * Makes downloaders through one replaceable, program-wide factory, which builds the HTTP
 * downloader until setFactory puts in another. After an empty factory is installed, create logs an
 * error and gives null, so callers must check the result.
 */
#include "app/network/DownloadPic.h"

#include "app/network/HttpDownloadPic.h"
#include "engine/base/log.h"

namespace {
DownloadPic::Factory& factory() {
    // The client's own downloader unless another factory is installed.
    static DownloadPic::Factory installed = [] { return std::make_shared<HttpDownloadPic>(); };
    return installed;
}
}  // namespace

std::shared_ptr<DownloadPic> DownloadPic::create() {
    if (!factory()) {
        engine::logError("DownloadPic: no downloader in this client");
        return nullptr;
    }
    return factory()();
}

DownloadPic::Factory DownloadPic::setFactory(Factory next) {
    Factory previous = std::move(factory());
    factory() = std::move(next);
    return previous;
}
