/*
 * Starts the program, then polls about every ten milliseconds for its port file, ending on
 * accepted text, an early exit or the time limit. A positive pid_ marks a child still to be
 * stopped and reaped by the destructor.
 */
#include "support/child_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testing_support {

ChildProgram::ChildProgram(const std::string& program, std::vector<std::string> args,
                           const std::filesystem::path& portFile, const Ready& ready) {
    // A file left from an earlier run could otherwise pass as this child's answer.
    std::filesystem::remove(portFile);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn needs a null at the end; the pointers refer into args, which must not change
    // until the call.
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        problem_ = "cannot run " + program;
        return;
    }
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < cap) {
        std::ifstream in(portFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty() && ready(text)) {
            if (text.back() == '\n') text.pop_back();
            portText_ = std::move(text);
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has already reaped the child, so the destructor must not signal this pid.
            pid_ = -1;
            problem_ = program + " ended at start-up";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = program + " wrote no port file within twenty seconds";
}

ChildProgram::~ChildProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

}  // namespace testing_support
