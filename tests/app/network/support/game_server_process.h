#pragma once
// The stand-in game server run as its own program on free loopback ports, and its control channel.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_program.h"

namespace network_test {

class GameServerProcess {
public:
    // Starts the program with its certificates and port file in `folder`, playing the client's
    // machines with reels of `seed` and the `extra` flags; check started().
    GameServerProcess(const std::string& program, const std::filesystem::path& folder, std::uint64_t seed = 1,
                      const std::vector<std::string>& extra = {});
    // Stops it (SIGTERM) and waits for it.
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    bool started() const { return gamePort_ != 0; }
    const std::string& problem() const { return problem_; }
    std::uint16_t gamePort() const { return gamePort_; }
    std::uint16_t authPort() const { return authPort_; }
    std::uint16_t bindPort() const { return bindPort_; }
    const std::string& authority() const { return authority_; }

    // One control command; null (and a test failure) when the server does not answer in ten seconds.
    nlohmann::json control(const nlohmann::json& command) const;
    // The requests the server has on record (the "records" command's "requests").
    std::vector<nlohmann::json> requests() const;
    // How many requests the server holds unanswered.
    int heldCount() const;

private:
    std::unique_ptr<testing_support::ChildProgram> program_;
    std::uint16_t gamePort_ = 0, authPort_ = 0, bindPort_ = 0;
    std::string authority_;
    std::string problem_;
};

}  // namespace network_test
