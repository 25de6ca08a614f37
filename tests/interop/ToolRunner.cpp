#include "tests/interop/ToolRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace interop {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string RunResult::Describe() const {
    return "exit status " + std::to_string(status) + "\n--- stdout:\n" + out + "\n--- stderr:\n" +
           err;
}

std::string LzhTool() { return LZH_TOOL_PATH; }

RunResult RunTool(const std::vector<std::string>& argv, const std::string& cwd,
              const std::string& stdinPath, const std::string& stdoutPath) {
    char outTemplate[] = "/tmp/interop-out-XXXXXX";
    char errTemplate[] = "/tmp/interop-err-XXXXXX";
    const int outFd = stdoutPath.empty() ? mkstemp(outTemplate)
                                         : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = mkstemp(errTemplate);
    RunResult result;
    if (outFd < 0 || errFd < 0) {
        result.err = "cannot create output files";
        return result;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int inFd = open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
        if (inFd < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0)) _exit(126);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: not installed? (the test command installs lhasa, "
                     "7zip, libarchive-tools and jlha-utils)\n", args[0]);
        _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    close(outFd);
    close(errFd);
    if (stdoutPath.empty()) result.out = Slurp(outTemplate);
    result.err = Slurp(errTemplate);
    unlink(outTemplate);
    unlink(errTemplate);
    if (pid < 0) {
        result.err = "fork failed";
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace interop
