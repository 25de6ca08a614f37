// Standard output that cannot be written fails the command, whatever it printed: one message
// and exit status 1, as coreutils do. Before, only lzh p (and compress) noticed; l, v, t, the
// listing lines of a, d and x, and the help and version texts exited 0 into a full device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

TEST(FullStandardOutput, EveryPrintingCommandFailsWithOneMessage) {
    TempDir work;
    // Enough members that the listing fills stdio's buffer and fails while the command runs,
    // with messages on standard error (which flush standard output) in between.
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("file" + std::to_string(i) + ".txt");
        WriteFile(work / names.back(), "text " + std::to_string(i) + "\n");
    }
    RunOptions here;
    here.directory = work.Path();
    std::vector<std::string> create = {"a", "-q", "many.lzh"};
    create.insert(create.end(), names.begin(), names.end());
    ASSERT_TRUE(RunLzh(create, here).Exited(0));
    ASSERT_TRUE(RunLzh({"a", "-q", "one.lzh", "file0.txt"}, here).Exited(0));

    struct Case {
        std::vector<std::string> args;
        bool needsFreshArchive;  // the command changes fresh.lzh
    };
    const std::vector<Case> cases = {
        {{"l", "many.lzh"}, false},
        {{"v", "many.lzh"}, false},
        {{"t", "many.lzh"}, false},
        {{"t", "one.lzh"}, false},
        {{"p", "many.lzh"}, false},
        {{"x", "-f", "-C", "out", "many.lzh"}, false},
        {{"e", "-f", "-C", "out", "one.lzh"}, false},
        {{"a", "fresh.lzh", "file1.txt", "file2.txt"}, true},
        {{"d", "fresh.lzh", "file0.txt"}, true},
        {{"--help"}, false},
        {{"x", "--help"}, false},
        {{"--version"}, false},
        {{"compress"}, false},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& arg : c.args) label += arg + " ";
        SCOPED_TRACE(label);
        if (c.needsFreshArchive) {
            ASSERT_TRUE(RunLzh({"a", "-q", "fresh.lzh", "file0.txt"}, here).Exited(0));
        }
        RunOptions options = here;
        options.stdoutFile = "/dev/full";
        options.stdinFile = work / "file1.txt";
        const RunResult result = RunLzh(c.args, options);
        EXPECT_TRUE(result.Exited(1)) << result.Describe();
        EXPECT_EQ(Occurrences(result.err, "lzh: write error on standard output: No space left on device\n"), 1u)
            << result.err;
        EXPECT_EQ(Occurrences(result.err, "\n"), 1u) << result.err;
        if (c.needsFreshArchive) std::remove((work / "fresh.lzh").c_str());
    }
}

// Nothing printed, nothing to fail: a quiet command into a full device still succeeds.
TEST(FullStandardOutput, QuietCommandsPrintNothingAndSucceed) {
    TempDir work;
    WriteFile(work / "a.txt", "a\n");
    RunOptions options;
    options.directory = work.Path();
    options.stdoutFile = "/dev/full";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a", "-q", "q.lzh", "a.txt"}, {"t", "-q", "q.lzh"},
          {"x", "-q", "-f", "-C", "out", "q.lzh"}}) {
        const RunResult result = RunLzh(args, options);
        EXPECT_TRUE(result.Exited(0)) << args[0] << ": " << result.Describe();
    }
}

}  // namespace
