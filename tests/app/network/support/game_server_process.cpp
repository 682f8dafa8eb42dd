#include "game_server_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/network/http_client.h"

extern char** environ;

namespace network_test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

GameServerProcess::GameServerProcess(const std::string& program, const std::filesystem::path& folder,
                                     std::uint64_t seed, const std::vector<std::string>& extra) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path portFile = folder / "ports.json";
    std::filesystem::remove(portFile);
    std::vector<std::string> args = {
        program,       "--game-port",     "0",      "--auth-port", "0", "--cert-dir", (folder / "certs").string(),
        "--port-file", portFile.string(), "--quiet"};
    // The client's own tables and machine packages, so that its machines can be entered and spun.
    const std::string source = LUMATIDE_TEST_SOURCE_DIR;
    for (const std::string& flag : {std::string("--data-dir"), source + "/assets/data", std::string("--themes-dir"),
                                     source + "/assets/themes", std::string("--seed"), std::to_string(seed)})
        args.push_back(flag);
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        problem_ = "cannot run " + program;
        return;
    }
    const auto cap = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < cap) {
        std::ifstream in(portFile);
        auto ports = nlohmann::json::parse(in, nullptr, false);
        if (ports.is_object()) {
            gamePort_ = ports.value("game", 0);
            authPort_ = ports.value("auth", 0);
            bindPort_ = ports.value("bind", 0);
            authority_ = ports.value("authority", "");
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "the game server ended at start-up";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = "the game server wrote no port file within twenty seconds";
}

GameServerProcess::~GameServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

nlohmann::json GameServerProcess::control(const nlohmann::json& command) const {
    engine::HttpClient http;
    std::optional<engine::HttpResponse> answer;
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = "http://127.0.0.1:" + std::to_string(gamePort_) + "/__control";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = command.dump();
    request.timeoutSeconds = 10;
    request.onComplete = [&](const engine::HttpResponse& r) { answer = r; };
    http.send(std::move(request));
    const auto cap = Clock::now() + std::chrono::seconds(10);
    while (!answer && Clock::now() < cap) {
        http.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "the control command " << command.dump()
                      << " failed: " << (answer ? std::to_string(answer->status) + " " + answer->body : "no answer");
        return nullptr;
    }
    return nlohmann::json::parse(answer->body, nullptr, false);
}

std::vector<nlohmann::json> GameServerProcess::requests() const {
    nlohmann::json records = control({{"command", "records"}});
    if (!records.is_object()) return {};
    return records.value("requests", std::vector<nlohmann::json>{});
}

int GameServerProcess::heldCount() const {
    nlohmann::json status = control({{"command", "status"}});
    return status.is_object() ? status.value("held", 0) : 0;
}

}  // namespace network_test
