// The two programs run apart, as local play runs them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "servers/download_server/support/server_root.h"

// POSIX leaves the declaration of environ to the program; it is handed to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The packing tool is built beside the server.
std::string packProgram() {
    return (fs::path(LUMATIDE_TEST_SERVER_PROGRAM).parent_path() / "lumatide-download-pack").string();
}

// Owns one child process. The constructor starts it, wait() reaps it and gives up the pid, and the
// destructor kills and reaps a child that nobody waited for, so a failed assertion leaves no
// server running.
class Program {
public:
    Program(std::string path, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), std::move(path));
        std::vector<char*> argv;
        // The pointers lead into the strings held by `arguments`, so that vector must not change
        // between here and the spawn. The path was inserted in front and becomes argv[0]; the list
        // has to end with a null pointer.
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns an error number on failure. Resetting pid_ to -1 then makes
        // started() false and keeps the destructor from touching it.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        // The guard matters: kill() with a pid of -1 would signal every process this user may
        // signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once it has ended (after SIGTERM when asked); -1 when it did not end normally.
    int wait(bool terminate = false) {
        if (terminate) kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once reaped, the number may be given to an unrelated process, so it is forgotten before
        // the destructor could signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Reads the port the server writes once it listens. The file is opened anew on each try because it
// may be absent or still empty at first; after 1000 tries 10 ms apart, about 10 seconds, the
// result is 0.
int waitForPort(const fs::path& file) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(file);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

class ProgramsTest : public download_server_test::RootTest {};

TEST_F(ProgramsTest, ThePackedSampleIsServedWithTheFaultsOfTheCommandLine) {
    put(folder / "patch/res/a.txt", "patched");
    // The temporary lives until the end of the statement, so the sample is fully packed before the
    // patch is added, and both are there before the server starts.
    ASSERT_EQ(Program(packProgram(), {"sample", "--root", root.string()}).wait(), 0);
    ASSERT_EQ(Program(packProgram(),
                      {"patch", "--root", root.string(), "--number", "2", "--from", (folder / "patch").string()})
                  .wait(),
              0);

    // Port 0 lets the system choose a free port, which comes back through the port file. The fault
    // makes only the first request for that path fail with 404.
    Program server(LUMATIDE_TEST_SERVER_PROGRAM,
                   {"--root", root.string(), "--port", "0", "--port-file", (folder / "port").string(), "--fault",
                    "/slots/patches/2.info=404:1", "--quiet"});
    ASSERT_TRUE(server.started());
    const int port = waitForPort(folder / "port");
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);

    auto ctrl = client.Get("/slots/versions/version_ctrl");
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(nlohmann::json::parse(ctrl->body)["android"]["version"], "1.0.0");
    // This request uses up the single fault, so the same path is served normally on the next one.
    EXPECT_EQ(client.Get("/slots/patches/2.info")->status, 404);
    auto info = client.Get("/slots/patches/2.info");
    ASSERT_TRUE(info);
    EXPECT_EQ(nlohmann::json::parse(info->body)["patch"], 2);
    EXPECT_EQ(client.Get("/slots/patches/2.pch")->body, slurp(root / "slots/patches/2.pch"));
    EXPECT_EQ(client.Get("/slots/themes/1.themes")->status, 200);

    // SIGTERM has to lead to an orderly exit with status 0; a server killed by the signal would
    // give -1 here.
    EXPECT_EQ(server.wait(true), 0);
}

// Status 2 stands for a command line that is refused, status 1 for a well-formed one whose work
// fails, as with the missing folder in the last case, and asking for help counts as success.
TEST_F(ProgramsTest, BadCommandLinesEndWithStatusTwo) {
    EXPECT_EQ(Program(LUMATIDE_TEST_SERVER_PROGRAM, {"--port", "0"}).wait(), 2);  // no root
    EXPECT_EQ(Program(LUMATIDE_TEST_SERVER_PROGRAM, {"--root", "x", "--fault", "/slots/a=teapot"}).wait(), 2);
    EXPECT_EQ(Program(LUMATIDE_TEST_SERVER_PROGRAM, {"--help"}).wait(), 0);
    EXPECT_EQ(Program(packProgram(), {"patch", "--root", root.string()}).wait(), 2);  // no number, no folder
    EXPECT_EQ(Program(packProgram(), {"theme", "--root", "r", "--id", "1", "--version", "1..0", "--from", "f"}).wait(),
              2);
    EXPECT_EQ(Program(packProgram(), {"launch"}).wait(), 2);
    EXPECT_EQ(Program(packProgram(),
                      {"patch", "--root", root.string(), "--number", "1", "--from", (folder / "missing").string()})
                  .wait(),
              1);
}

}  // namespace
