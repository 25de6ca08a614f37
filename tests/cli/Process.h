// Runs a program as a child process with its output captured, under a time limit, for the
// tests of the lzh binary and for the peer tools that make and check archives.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace clitest {

struct RunOptions {
    std::string directory;                      // working directory; empty: the current one
    std::string stdinFile;                      // empty: /dev/null
    std::string stdoutFile;                     // empty: captured into RunResult::out
    std::map<std::string, std::string> setEnv;  // added to (or replacing in) the environment
    std::vector<std::string> unsetEnv;
    int timeoutSeconds = 120;
    // Run on a pseudo-terminal: standard input, output and error are all its other side, and
    // everything they show (echoed input included) is captured into RunResult::out. typed is
    // written to it first, as a user typing ahead would; stdinFile and stdoutFile are unused.
    bool terminal = false;
    std::string typed;
};

struct RunResult {
    int exitCode = -1;     // the exit status when the program exited
    int signal = 0;        // the signal that ended it, 0 if none
    bool timedOut = false;
    std::string out;
    std::string err;

    bool Exited(int code) const { return signal == 0 && !timedOut && exitCode == code; }
    // For assertion messages.
    std::string Describe() const;
};

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The lzh binary under test, with arguments.
RunResult RunLzh(const std::vector<std::string>& args, const RunOptions& options = {});

// The full path of a peer tool found on PATH, or "" (tests then fail, naming the package).
std::string FindTool(const std::string& name);

}  // namespace clitest
