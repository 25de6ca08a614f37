// Runs the lzh binary and the peer tools as a user would: a command line, a working
// directory, standard input from a file; returns the exit status and everything printed.
#pragma once

#include <string>
#include <vector>

namespace interop {

struct RunResult {
    int status = -1;  // exit status; 128 + n when killed by signal n; 127 when not found
    std::string out;
    std::string err;
    std::string Describe() const;  // status and output, for failure messages
};

// argv[0] is looked up in PATH unless it contains a '/'. stdinPath empty: /dev/null.
RunResult RunTool(const std::vector<std::string>& argv, const std::string& cwd = "",
              const std::string& stdinPath = "", const std::string& stdoutPath = "");

// The lzh binary under test.
std::string LzhTool();

}  // namespace interop
