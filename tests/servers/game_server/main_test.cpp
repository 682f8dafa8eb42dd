// The program run apart, as the client's transport tests run it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "servers/game_server/support/temp_folder.h"
#include "servers/game_server/support/wire_bytes.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the child
// gets the test's environment.
extern char** environ;

namespace {

using game_server_test::requestPacket;

// Owns one child process. A pid_ of -1 means there is nothing left to signal or collect, either
// because the spawn failed or because the child has already been waited for.
class ServerProgram {
 public:
  // The argument vector holds pointers into the strings, so the program path is inserted before
  // any pointer is taken; inserting later could move the strings. The list must end with a null
  // pointer.
  explicit ServerProgram(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), LUMATIDE_TEST_SERVER_PROGRAM);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // posix_spawn returns an error number and may leave the pid unspecified on failure, hence the
    // reset.
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
  }

  // Covers a test that leaves early through a failed ASSERT. The kill stops the program from
  // outliving the test, and the wait keeps it from staying as a zombie.
  ~ServerProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // SIGTERM, then the exit status; -1 when it did not end normally.
  int terminate() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once collected, the process id may be given to another process, so the destructor must not
    // signal it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Sends no signal and blocks until the program ends by itself, so it suits runs that are
  // expected to refuse their arguments.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // True once the process exists. The program may still fail during its own start, which shows in
  // a missing port file or in the exit status.
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The port file, once the program has written it (ten seconds at most).
nlohmann::json waitForPortFile(const std::filesystem::path& path) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream file(path);
    if (file) {
      // A file caught half written parses to a discarded value, which is not an object, so the
      // loop tries again 10 ms later instead of failing.
      auto ports = nlohmann::json::parse(file, nullptr, false);
      if (ports.is_object()) {
        return ports;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

TEST(ServerProgramTest, StartsInItsModeTakesControlAndStopsOnSigterm) {
  game_server_test::TempFolder folder;
  const auto portFile = folder.path() / "ports.json";
  // With both ports given as 0 the system picks them, and the port file is how the test learns
  // which ones.
  ServerProgram program({"--game-port", "0", "--auth-port", "0", "--cert-dir", (folder.path() / "certs").string(),
                         "--port-file", portFile.string(), "--mode", "status500", "--quiet"});
  ASSERT_TRUE(program.started());
  const auto ports = waitForPortFile(portFile);
  ASSERT_TRUE(ports.is_object()) << "no port file";
  EXPECT_EQ(ports["auth"], ports["bind"]);
  EXPECT_TRUE(std::filesystem::exists(ports["authority"].get<std::string>()));

  httplib::Client game("127.0.0.1", ports["game"].get<int>());
  const std::string lobby = requestPacket({{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}});
  const auto refused = game.Post("/game", lobby, "application/octet-stream");
  ASSERT_TRUE(refused);
  // The start-up mode answers this request with 500. After the clear command below, the login gets
  // 200.
  EXPECT_EQ(refused->status, 500);

  const auto cleared = game.Post("/__control", R"({"command":"clear"})", "application/json");
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->status, 200);

  // The client checks the certificate against the authority named in the port file and against the
  // host name, so this also shows that the certificate covers "localhost".
  httplib::Client auth("https://localhost:" + std::to_string(ports["auth"].get<int>()));
  auth.set_ca_cert_path(ports["authority"].get<std::string>().c_str());
  auth.enable_server_certificate_verification(true);
  const auto login = auth.Post("/auth", requestPacket({{"msgid", 4}, {"msgname", "user_login_c2s"}, {"deviceid", "d"}}),
                               "application/octet-stream");
  ASSERT_TRUE(login) << httplib::to_string(login.error());
  EXPECT_EQ(login->status, 200);

  const auto records = game.Get("/__records");
  ASSERT_TRUE(records);
  // The two are the refused lobby request and the login. The control command is not counted.
  EXPECT_EQ(nlohmann::json::parse(records->body)["requests"].size(), 2u);
  // A program killed by the signal would give -1 here, so 0 means that it caught SIGTERM and
  // exited normally.
  EXPECT_EQ(program.terminate(), 0);
}

TEST(ServerProgramTest, ServesTheAccountServiceAndTheTcpStreamWhenAsked) {
  game_server_test::TempFolder folder;
  const auto portFile = folder.path() / "ports.json";
  ServerProgram program({"--game-port", "0", "--auth-port", "0", "--cert-dir", (folder.path() / "certs").string(),
                         "--account-port", "0", "--account-sign-key", "k", "--tcp-port", "0", "--port-file",
                         portFile.string(), "--quiet"});
  ASSERT_TRUE(program.started());
  const auto ports = waitForPortFile(portFile);
  ASSERT_TRUE(ports.is_object()) << "no port file";
  ASSERT_TRUE(ports.contains("account") && ports.contains("tcp"));

  httplib::Client accounts("127.0.0.1", ports["account"].get<int>());
  const auto list = accounts.Get("/serverlist");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);

  // The TCP stream greets a new connection with its first frame.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(ports["tcp"].get<int>()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Limits the read to five seconds, so a listener that sends nothing fails the check below
  // instead of hanging the test.
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char greeting[256];
  EXPECT_GT(recv(fd, greeting, sizeof greeting, 0), 0);
  close(fd);
  EXPECT_EQ(program.terminate(), 0);
}

TEST(ServerProgramTest, RefusesUnknownFlagsAndModes) {
  ServerProgram badFlag({"--frobnicate", "1"});
  ASSERT_TRUE(badFlag.started());
  // The two refusals have different exit statuses: 2 for a flag the program does not know, 1 for a
  // known flag with a mode it does not accept.
  EXPECT_EQ(badFlag.wait(), 2);

  game_server_test::TempFolder folder;
  ServerProgram badMode(
      {"--game-port", "0", "--auth-port", "0", "--cert-dir", folder.path().string(), "--mode", "sulk", "--quiet"});
  ASSERT_TRUE(badMode.started());
  EXPECT_EQ(badMode.wait(), 1);
}

}  // namespace
