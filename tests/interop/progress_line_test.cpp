// The progress line on a terminal: drawn in place for a run that takes a while, erased at the
// end, never with -q. (That nothing of it reaches a standard error that is not a terminal is
// checked with every archive the peer tests make.) The commands that decode members draw it
// too: t, x, e, and p while its output goes into a file, never onto the terminal the data
// goes to or into a pipe.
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

// Runs `lzh COMMAND` on an archive that arrives on standard input after a pause longer than a
// run may take before the line shows, with standard output and error on a terminal unless the
// command line sends them elsewhere; returns what reached the terminal.
RunResult DecodeOnTerminal(const ScratchDir& dir, const std::string& command) {
    WriteFile(dir / "part", ReadFile(CorpusFile("alice29.txt")).substr(0, 100000));
    const RunResult made = RunTool({LzhTool(), "a", "-q", "arc.lzh", "part"}, dir.Path());
    EXPECT_EQ(made.status, 0) << made.Describe();
    MakeDirectories(dir / "out");
    const std::string pipeline = "(sleep 1.5; cat arc.lzh) | '" + LzhTool() + "' " + command;
    return RunTool({"script", "-qec", "sh -c \"" + pipeline + "\"", "/dev/null"}, dir.Path());
}

struct DecodeCase {
    const char* label;
    const char* command;
    bool drawn;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class DecodeProgressLine : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeProgressLine, DrawnOnlyWhereItBelongs) {
    const DecodeCase& c = GetParam();
    ScratchDir dir;
    const RunResult run = DecodeOnTerminal(dir, c.command);
    ASSERT_EQ(run.status, 0) << run.Describe();
    const size_t rate = run.out.find("kB/s");
    if (Exists(dir / "errors")) {
        EXPECT_EQ(ReadFile(dir / "errors"), "") << "the line went into a file";
    }
    if (!c.drawn) {
        EXPECT_EQ(rate, std::string::npos) << run.out.substr(0, 400);
        return;
    }
    ASSERT_NE(rate, std::string::npos) << "no progress line on the terminal: " << run.out.substr(0, 400);
    EXPECT_EQ(run.out.front(), '\r') << run.out;
    EXPECT_NE(run.out.find(" of 100.0 kB"), std::string::npos) << "the total of the members: " << run.out;
    // Erased before the command's own line (t, x) or the end: blanks, then a carriage return.
    const size_t erased = run.out.find('\r', rate);
    ASSERT_NE(erased, std::string::npos) << run.out;
    const size_t blanksEnd = run.out.find_first_not_of(' ', erased + 1);
    ASSERT_NE(blanksEnd, std::string::npos) << run.out;
    EXPECT_EQ(run.out[blanksEnd], '\r') << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DecodeProgressLine,
    ::testing::Values(DecodeCase{"test", "t -", true},
                      DecodeCase{"test_one_worker", "t -j1 -", true},
                      DecodeCase{"extract", "x -C out -", true},
                      DecodeCase{"extract_e", "e -C out -", true},
                      DecodeCase{"print_into_a_file", "p - > printed", true},
                      DecodeCase{"test_quiet", "t -q -", false},
                      DecodeCase{"extract_quiet", "x -q -C out -", false},
                      DecodeCase{"standard_error_not_a_terminal", "t - 2> errors", false},
                      DecodeCase{"print_onto_the_terminal", "p -", false},
                      DecodeCase{"print_into_a_pipe", "p - | cat > piped", false}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace interop
