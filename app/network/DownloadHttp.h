#pragma once
// The HTTP client of the file downloads and of the hot update. Each run of the client has its own,
// so a soft restart abandons what the old run still had in flight: those callbacks are never called
// and what they held is released.
#include <memory>

#include "app/network/HttpLayer.h"

namespace download_http {

// The current run's client (the engine's, pumped by the frame loop, unless a test gave another).
HttpLayer& layer();
// Tests: the current run uses this layer instead; the next run goes back to the engine's client.
void useLayer(std::unique_ptr<HttpLayer> layer);

}  // namespace download_http
