/*
 * Runs a command through clitest::RunProgram and folds its possible endings (normal exit, signal,
 * timeout, tool not found) into one shell-like status number. Tests can then check a single value
 * and print Describe when it is wrong.
 */
#include "tests/interop/ToolRunner.h"

#include <csignal>

#include "tests/cli/Process.h"

namespace interop {

std::string RunResult::Describe() const {
    return "exit status " + std::to_string(status) + "\n--- stdout:\n" + out + "\n--- stderr:\n" +
           err;
}

std::string LzhTool() { return LZH_TOOL_PATH; }

RunResult RunTool(const std::vector<std::string>& argv, const std::string& cwd,
              const std::string& stdinPath, const std::string& stdoutPath) {
    RunResult result;
    std::vector<std::string> command = argv;
    if (!command.empty() && command[0].find('/') == std::string::npos) {
        // Only the copy gets the resolved path; argv keeps the plain name for the message below.
        command[0] = clitest::FindTool(argv[0]);
        if (command[0].empty()) {
            result.status = 127;
            result.err = "cannot run " + argv[0] + ": not installed? (the test command installs "
                         "lhasa, 7zip, libarchive-tools and jlha-utils)\n";
            return result;
        }
    }
    clitest::RunOptions options;
    options.directory = cwd;
    options.stdinFile = stdinPath;
    options.stdoutFile = stdoutPath;
    // Below the time ctest gives a whole case, so that a hung tool is reported as such.
    options.timeoutSeconds = 240;
    const clitest::RunResult run = clitest::RunProgram(command, options);
    result.out = run.out;
    result.err = run.err;
    // The timeout is tested first, so a hung tool reports 128 + 9 = 137 whatever signal is
    // recorded. A crash by signal 11 gives 139.
    if (run.timedOut) {
        result.status = 128 + SIGKILL;
    } else if (run.signal != 0) {
        result.status = 128 + run.signal;
    } else {
        result.status = run.exitCode;
    }
    return result;
}

}  // namespace interop
