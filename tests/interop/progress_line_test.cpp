// The progress line on a terminal: drawn in place for a run that takes a while, erased at the
// end, never with -q. (That nothing of it reaches a standard error that is not a terminal is
// checked with every archive the peer tests make.)
#include <gtest/gtest.h>

#include <string>

#include "tests/interop/FileTree.h"
#include "tests/interop/SampleTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

// Runs `lzh compress` with standard error on a terminal (script gives it one) and an input
// that pauses for longer than a run may take before the line shows; returns what reached
// the terminal.
RunResult CompressOnTerminal(const ScratchDir& dir, const std::string& options) {
    WriteFile(dir / "part", ReadFile(CorpusFile("alice29.txt")).substr(0, 100000));
    const std::string pipeline = "(cat part; sleep 1.5; cat part) | '" + LzhTool() + "' compress " +
                                 options + " > out.lzs";
    return RunTool({"script", "-qec", "sh -c \"" + pipeline + "\"", "/dev/null"}, dir.Path());
}

TEST(ProgressLine, DrawnInPlaceAndErased) {
    ScratchDir dir;
    const RunResult run = CompressOnTerminal(dir, "");
    ASSERT_EQ(run.status, 0) << run.Describe();
    ASSERT_FALSE(run.out.empty()) << "no progress line on the terminal";
    EXPECT_EQ(run.out.front(), '\r') << run.out;
    EXPECT_NE(run.out.find("kB/s"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\n'), std::string::npos) << "one line, redrawn in place: " << run.out;
    // Erased: the last thing written is a carriage return after blanks.
    EXPECT_EQ(run.out.back(), '\r') << run.out;
    EXPECT_EQ(run.out.find_first_not_of(' ', run.out.rfind('\r', run.out.size() - 2) + 1),
              run.out.size() - 1)
        << run.out;
}

TEST(ProgressLine, NothingWithQuiet) {
    ScratchDir dir;
    const RunResult run = CompressOnTerminal(dir, "-q");
    ASSERT_EQ(run.status, 0) << run.Describe();
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace interop
