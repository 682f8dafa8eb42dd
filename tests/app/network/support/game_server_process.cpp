/*
 * Runs the game server as a child program and talks to it over loopback HTTP. The constructor
 * starts the child and reads the ports it chose from a JSON port file. Control commands are then
 * posted to the game port, each through its own short-lived client that is pumped until the reply
 * comes, so a call blocks the test's thread. The record and held-count queries are built on that
 * one call.
 */
#include "game_server_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/network/http_client.h"

namespace network_test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

GameServerProcess::GameServerProcess(const std::string& program, const std::filesystem::path& folder,
                                     std::uint64_t seed, const std::vector<std::string>& extra) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path portFile = folder / "ports.json";
    // Port 0 lets the system pick a free port, so the real numbers are known only from the port
    // file.
    std::vector<std::string> args = {"--game-port", "0",          "--auth-port", "0", "--cert-dir", (folder / "certs").string(),
                                     "--port-file", portFile.string(), "--quiet"};
    // The client's own tables and machine packages, so that its machines can be entered and spun.
    const std::string source = LUMATIDE_TEST_SOURCE_DIR;
    for (const std::string& flag : {std::string("--data-dir"), source + "/assets/data", std::string("--themes-dir"),
                                     source + "/assets/themes", std::string("--seed"), std::to_string(seed)})
        args.push_back(flag);
    args.insert(args.end(), extra.begin(), extra.end());
    // Parsing without exceptions turns half-written text into a discarded value, which is not an
    // object, so only a complete file passes.
    program_ = std::make_unique<testing_support::ChildProgram>(
        program, std::move(args), portFile,
        [](const std::string& text) { return nlohmann::json::parse(text, nullptr, false).is_object(); });
    // Returning here leaves gamePort_ at 0, which is what started() tests.
    if (!program_->started()) {
        problem_ = program_->problem();
        return;
    }
    const auto ports = nlohmann::json::parse(program_->portText());
    gamePort_ = ports.value("game", 0);
    authPort_ = ports.value("auth", 0);
    bindPort_ = ports.value("bind", 0);
    authority_ = ports.value("authority", "");
}

GameServerProcess::~GameServerProcess() = default;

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
    // The reply is delivered by the pumping in this loop; the cap ends the wait even if onComplete
    // never runs.
    while (!answer && Clock::now() < cap) {
        http.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // ADD_FAILURE does not stop the test, so callers go on with the null.
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "the control command " << command.dump()
                      << " failed: " << (answer ? std::to_string(answer->status) + " " + answer->body : "no answer");
        return nullptr;
    }
    // A 200 with an unparsable body gives a discarded value and no test failure; hence the
    // is_object() checks below.
    return nlohmann::json::parse(answer->body, nullptr, false);
}

std::vector<nlohmann::json> GameServerProcess::requests() const {
    nlohmann::json records = control({{"command", "records"}});
    if (!records.is_object()) return {};
    return records.value("requests", std::vector<nlohmann::json>{});
}

// 0 can also mean that the command failed.
int GameServerProcess::heldCount() const {
    nlohmann::json status = control({{"command", "status"}});
    return status.is_object() ? status.value("held", 0) : 0;
}

}  // namespace network_test
