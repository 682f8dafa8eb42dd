/*
 * Keeps one HTTP layer per run: layer() replaces it once the global run number has moved on, and
 * useLayer() installs another.
 */
#include "app/network/DownloadHttp.h"

#include <cstdint>

#include "app/Global.h"

namespace download_http {
namespace {

struct RunLayer {
    std::uint64_t run = 0;
    std::unique_ptr<HttpLayer> layer;
};

RunLayer& held() {
    static RunLayer current;
    return current;
}

}  // namespace

HttpLayer& layer() {
    RunLayer& h = held();
    const std::uint64_t run = global().runNumber();
    if (!h.layer || h.run != run) {
        h.layer.reset();  // the old run's transfers go, without their callbacks
        h.layer = std::make_unique<EngineHttpLayer>();
        h.run = run;
    }
    return *h.layer;
}

void useLayer(std::unique_ptr<HttpLayer> layer) {
    RunLayer& h = held();
    h.layer.reset();
    h.layer = std::move(layer);
    // Stamping the current run keeps layer() from replacing the given layer until the run number
    // changes.
    h.run = global().runNumber();
}

}  // namespace download_http
