#include "app/network/DownloadPic.h"

#include "engine/base/log.h"

namespace {
DownloadPic::Factory& factory() {
    static DownloadPic::Factory installed;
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
