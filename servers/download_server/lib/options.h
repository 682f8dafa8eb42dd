#pragma once
// The command lines of the two programs: the server and the packing tool.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "download_server/lib/download_server.h"

namespace download_server {

struct LaunchOptions {
    ServerOptions server;
    std::optional<std::filesystem::path> portFile;  // written once listening: the port number
    bool help = false;
};
std::string serverUsage();
std::optional<LaunchOptions> parseServerOptions(const std::vector<std::string>& arguments, std::string* error);

// One run of the packing tool.
struct PackCommand {
    std::string command;  // patch, theme, versions, sample
    std::filesystem::path root;
    std::filesystem::path from;
    int number = 0;                 // patch: the patch number; theme: the list to enter it in (0: none)
    int id = 0;                     // theme
    std::string version = "1.0.0";  // theme, versions, sample
    int patch = 1;                  // versions, sample
    bool help = false;
};
std::string packUsage();
std::optional<PackCommand> parsePackCommand(const std::vector<std::string>& arguments, std::string* error);
// Carries the command out; false (with `error`) on failure. `report` gets one line per file written.
bool runPackCommand(const PackCommand& command, std::vector<std::string>& report, std::string* error);

}  // namespace download_server
