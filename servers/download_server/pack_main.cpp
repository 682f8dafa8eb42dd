// lumatide-download-pack: builds patch archives, theme packages, theme lists and version files for
// the stand-in download server from folders; see --help.
#include <iostream>
#include <string>
#include <vector>

#include "download_server/lib/options.h"

int main(int argc, char** argv) {
    using namespace download_server;
    std::string error;
    const auto command = parsePackCommand(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!command) {
        std::cerr << "lumatide-download-pack: " << error << "\n" << packUsage();
        return 2;
    }
    if (command->help) {
        std::cout << packUsage();
        return 0;
    }
    std::vector<std::string> report;
    if (!runPackCommand(*command, report, &error)) {
        std::cerr << "lumatide-download-pack: " << error << "\n";
        return 1;
    }
    for (const auto& line : report) std::cout << line << "\n";
    return 0;
}
