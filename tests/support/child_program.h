#pragma once
// One of our programs (a stand-in server) run as a child process that tells it is up by writing a
// port file.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProgram {
public:
    // True when the port file's text is complete.
    using Ready = std::function<bool(const std::string& text)>;

    // Runs `program` with `args` and waits up to twenty seconds until `portFile` (removed first)
    // holds a text `ready` accepts; check started().
    ChildProgram(const std::string& program, std::vector<std::string> args, const std::filesystem::path& portFile,
                 const Ready& ready);
    // Stops it (SIGTERM) and waits for it.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return problem_.empty(); }
    // The port file's text once ready, without its line end; empty when the program did not come up.
    const std::string& portText() const { return portText_; }
    const std::string& problem() const { return problem_; }

private:
    pid_t pid_ = -1;
    std::string portText_, problem_;
};

}  // namespace testing_support
