// lumatide-download-server: the stand-in download server for tests and local play. Runs until SIGINT
// or SIGTERM; see --help for the flags.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/stop_signals.h"
#include "download_server/lib/download_server.h"
#include "download_server/lib/options.h"

int main(int argc, char** argv) {
    using namespace download_server;
    const sigset_t stopSignals = stand_in::blockStopSignals();

    std::string error;
    const auto options = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::cerr << "lumatide-download-server: " << error << "\n" << serverUsage();
        return 2;
    }
    if (options->help) {
        std::cout << serverUsage();
        return 0;
    }
    DownloadServer server(options->server);
    if (!server.start(&error)) {
        std::cerr << "lumatide-download-server: " << error << "\n";
        return 1;
    }
    std::cout << "lumatide-download-server: " << server.baseUrl() << "/slots/ from " << options->server.root.string()
              << std::endl;
    if (options->portFile) {
        // Written whole under another name first, so a reader never sees half of it.
        const std::string temporary = options->portFile->string() + ".tmp";
        std::ofstream(temporary) << server.port() << "\n";
        std::rename(temporary.c_str(), options->portFile->c_str());
    }
    stand_in::waitForStopSignal(stopSignals);
    std::cout << "lumatide-download-server: stopping" << std::endl;
    server.stop();
    return 0;
}
