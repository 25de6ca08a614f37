/*
 * Starts a child with a rebuilt environment, waits for it under a deadline and returns its status
 * and output. RunProgram prepares the arguments and environment, then either forks with the
 * standard streams on files or hands over to RunOnTerminal. Both paths wait in Reap, which polls
 * for the exit and fills in the status fields. Output sent to files is read after the wait, while
 * terminal output has to be drained during it.
 */
#include "Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace clitest {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id keeps test processes running side by side apart, the counter keeps calls within
// one apart. With TMPDIR unset and process id 42, a first call for "out" gives
// /tmp/lzh-cli-42-1.out.
std::string TemporaryPath(const char* tag) {
    static int counter = 0;
    const char* base = std::getenv("TMPDIR");
    return std::string(base != nullptr ? base : "/tmp") + "/lzh-cli-" + std::to_string(getpid()) +
           "-" + std::to_string(++counter) + "." + tag;
}

// Waits for child until deadline; kills it when the time is up.
void Reap(pid_t child, std::chrono::steady_clock::time_point deadline, RunResult& result,
          const std::function<void()>& meanwhile) {
    int status = 0;
    for (;;) {
        // Runs on every round, before the exit check. On a terminal this empties the output; a
        // child that filled the terminal's buffer would otherwise block until the deadline.
        meanwhile();
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, so no zombie stays behind.
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After a timeout the status only tells of the SIGKILL sent above, so exitCode stays -1 and
    // signal 0.
    if (!result.timedOut) {
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
}

RunResult RunOnTerminal(std::vector<char*>& argp, std::vector<char*>& envp,
                        const RunOptions& options) {
    RunResult result;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        // The child leaves through _exit, which skips the exit handlers and stdio buffers
        // inherited from the test process. 126 means the setup failed, 127 that execve did.
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (child < 0) {
        result.err = std::string("forkpty failed: ") + std::strerror(errno);
        return result;
    }
    // Without O_NONBLOCK the read in drain would wait for a silent child, and Reap could not get
    // back to its deadline check.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!options.typed.empty() &&
        write(master, options.typed.data(), options.typed.size()) !=
            static_cast<ssize_t>(options.typed.size())) {
        result.err = "could not type ahead";
    }
    auto drain = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            // Ends the pass when nothing is waiting as well as when the child's side is closed.
            if (got <= 0) break;
            result.out.append(buffer, static_cast<size_t>(got));
        }
    };
    Reap(child, std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds),
         result, drain);
    // Picks up what the child wrote between the last drain and its exit.
    drain();
    close(master);
    return result;
}

}  // namespace

std::string RunResult::Describe() const {
    std::ostringstream text;
    // Tested first because a timed-out run leaves the other two fields at their defaults.
    if (timedOut) {
        text << "timed out";
    } else if (signal != 0) {
        text << "killed by signal " << signal;
    } else {
        text << "exit " << exitCode;
    }
    text << "\n--- stdout:\n" << out.substr(0, 4000) << "\n--- stderr:\n" << err.substr(0, 4000);
    return text.str();
}

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    const std::string outPath = options.stdoutFile.empty() ? TemporaryPath("out") : options.stdoutFile;
    const std::string errPath = TemporaryPath("err");

    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c".
        if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Removal comes before setting, so a name in both lists ends up set.
    for (const std::string& name : options.unsetEnv) environment.erase(name);
    for (const auto& [name, value] : options.setEnv) environment[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into envText, so they are taken only once it is complete: a later
    // push_back could move the strings. The arguments below follow the same order.
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);

    // outPath and errPath are only names so far, so this return leaves no files to remove.
    if (options.terminal) return RunOnTerminal(argp, envp, options);
    const pid_t child = fork();
    if (child == 0) {
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        // Opened after chdir, so a relative stdinFile or stdoutFile is looked up in
        // options.directory.
        int in = open(options.stdinFile.empty() ? "/dev/null" : options.stdinFile.c_str(), O_RDONLY);
        // A file the caller names is made as a shell redirection would make it.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                       options.stdoutFile.empty() ? 0600 : 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execve does not search PATH, so argv[0] has to be a path, such as FindTool returns.
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (child < 0) {
        result.err = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }
    // Nothing to do meanwhile: files take the output without a reader, unlike a pipe that could
    // fill up.
    Reap(child, std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds),
         result, [] {});
    // A file named by the caller is left in place, and result.out stays empty.
    if (options.stdoutFile.empty()) {
        result.out = Slurp(outPath);
        unlink(outPath.c_str());
    }
    result.err = Slurp(errPath);
    unlink(errPath.c_str());
    return result;
}

RunResult RunLzh(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> argv{LZH_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = RunProgram(argv, options);
    // Sanitizer reports end the program with status 1 as well: never let one pass as an
    // ordinary reported failure.
    if (result.err.find("Sanitizer") != std::string::npos ||
        result.err.find("runtime error:") != std::string::npos) {
        ADD_FAILURE() << "sanitizer report from lzh:\n" << result.err.substr(0, 6000);
    }
    return result;
}

std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/usr/bin:/bin", 13 characters long, start takes the values 0 and 9; after the last
    // entry it becomes 14 and the loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace clitest
