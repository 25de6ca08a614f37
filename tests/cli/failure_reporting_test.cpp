// Failures lzh once reported as something else: a plug-in that cannot be loaded (one message,
// not a damaged-looking line per member), a file that is not an archive (its error, no empty
// table or "0 members OK"), an archive without its end mark (read, with a warning), an
// interrupted extraction (no temporary file left behind), a file that cannot be written whole
// (a write error, not an extracted file) and printed output that cannot be written (one error).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

extern char** environ;

namespace {

using namespace clitest;
using testarchive::MemberSpec;

MemberSpec Stored(const std::string& path, const std::string& data) {
    return testarchive::StoredMember(path, data);
}

size_t CountLines(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

class CompressedMembers : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
            std::string text;
            for (int i = 0; i < 400; ++i) text += std::string(name) + " line " + std::to_string(i % 9) + "\n";
            WriteFile(work / ("src/" + std::string(name)), text);
        }
        ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "a.lzh", 2, 5,
                                    {"one.txt", "two.txt", "three.txt"}));
    }
    TempDir work;
};

TEST_F(CompressedMembers, MissingPluginIsOneMessage) {
    const std::string bad = work / "nowhere/LZH.so";
    const std::vector<std::vector<std::string>> commands = {
        {"t", work / "a.lzh"}, {"x", work / "a.lzh", "-C", work / "out"}, {"p", work / "a.lzh"}};
    for (std::vector<std::string> args : commands) {
        args.insert(args.begin(), {"--plugin", bad});
        const RunResult result = RunLzh(args);
        EXPECT_TRUE(result.Exited(1)) << args[2] << result.Describe();
        EXPECT_EQ(CountLines(result.err), 1u) << args[2] << "\n" << result.err;
        EXPECT_NE(result.err.find(bad), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("needs the plug-in"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("FAILED"), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find("OK,"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ListTree(work / "out"), std::vector<std::string>{});
}

// Members after the one that needs the missing plug-in are neither extracted nor reported,
// however many workers run ahead: the tree and the messages are those of the plain loop.
TEST(MissingPlugin, NothingAfterTheStopWithWorkers) {
    TempDir work;
    MemberSpec compressed = Stored("b.txt", std::string(40, 'z'));
    compressed.method = "-lh5-";
    compressed.originalSize = 400;
    MemberSpec directory;
    directory.method = "-lhd-";
    directory.path = "d";
    WriteFile(work / "a.lzh",
              testarchive::EncodeArchive({Stored("a.txt", "first"), compressed, directory,
                                          Stored("d/c.txt", "third"), Stored("e.txt", "fourth")}));
    const std::string bad = work / "nowhere/LZH.so";
    for (const char* jobs : {"1", "4"}) {
        const std::string out = work / (std::string("out") + jobs);
        const RunResult result =
            RunLzh({"--plugin", bad, "x", "-j", jobs, work / "a.lzh", "-C", out});
        EXPECT_TRUE(result.Exited(1)) << jobs << result.Describe();
        EXPECT_EQ(result.out, "a.txt\n") << jobs;
        EXPECT_EQ(CountLines(result.err), 1u) << jobs << "\n" << result.err;
        EXPECT_EQ(ListTree(out), std::vector<std::string>{"a.txt"}) << jobs;
    }
}

TEST(NotAnArchive, OneErrorAndNothingElse) {
    TempDir work;
    WriteFile(work / "text.txt", std::string(5000, 't'));
    WriteFile(work / "short.txt", "hi");
    for (const char* file : {"text.txt", "short.txt"}) {
        for (const char* command : {"l", "v", "t"}) {
            const RunResult result = RunLzh({command, work / file});
            EXPECT_TRUE(result.Exited(1)) << command << " " << file << result.Describe();
            EXPECT_EQ(result.out, "") << command << " " << file;
            EXPECT_EQ(CountLines(result.err), 1u) << command << " " << file << "\n" << result.err;
            EXPECT_NE(result.err.find(file), std::string::npos) << result.err;
        }
    }
}

TEST(EndMark, MissingEndMarkIsReadWithAWarning) {
    TempDir work;
    std::vector<uint8_t> bytes =
        testarchive::EncodeArchive({Stored("a.txt", "first"), Stored("b.txt", "second")});
    ASSERT_EQ(bytes.back(), 0);
    WriteFile(work / "whole.lzh", bytes);
    bytes.pop_back();
    WriteFile(work / "cut.lzh", bytes);
    for (const char* command : {"l", "t", "p"}) {
        const RunResult whole = RunLzh({command, work / "whole.lzh"});
        EXPECT_TRUE(whole.Exited(0)) << command << whole.Describe();
        EXPECT_EQ(whole.err, "") << command;

        const RunResult cut = RunLzh({command, work / "cut.lzh"});
        EXPECT_TRUE(cut.Exited(0)) << command << cut.Describe();
        EXPECT_EQ(cut.out, whole.out) << command;
        EXPECT_NE(cut.err.find("cut.lzh: the end mark (a 0 byte) is missing"), std::string::npos)
            << command << cut.err;
    }
}

// The plug-in is "loaded" from a named pipe: opening it waits for a writer that never comes,
// so the extraction stops with the member's temporary file in place, at a known moment.
TEST_F(CompressedMembers, InterruptedExtractionLeavesNoTemporaryFile) {
    const std::string fifo = work / "plugin.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string out = work / ("out" + std::to_string(signalNumber));
        const std::string tool = LZH_TOOL_PATH;
        std::vector<std::string> args = {tool, "--plugin", fifo, "x", work / "a.lzh", "-C", out};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);

        // Wait for the temporary file of the first member.
        bool pending = false;
        for (int i = 0; i < 2000 && !pending; ++i) {
            for (const std::string& entry : ListTree(out)) {
                if (entry.find(".tmp") != std::string::npos) pending = true;
            }
            if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(pending) << "no temporary file appeared";
        kill(child, signalNumber);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
        EXPECT_EQ(ListTree(out), std::vector<std::string>{}) << signalNumber;
    }
}

TEST(EmptyStream, DecodesToNothing) {
    // Whatever an encoder writes for no data is accepted for a size of 0.
    const std::string lzh = LZH_TOOL_PATH;
    const RunResult result = RunProgram(
        {"/bin/sh", "-c",
         "'" + lzh + "' compress -q </dev/null | '" + lzh + "' decompress --method 6 --size 0"});
    EXPECT_TRUE(result.Exited(0)) << result.Describe();
    EXPECT_EQ(result.out, "");
}

// An archive of a large member, a small one and a tiny one, for the write errors below.
class WriteErrors : public ::testing::Test {
protected:
    void SetUp() override {
        std::string large;
        // Over 1 MiB: with several workers its file is written by a thread of its own.
        while (large.size() < 1200000) large += "line " + std::to_string(large.size() % 977) + " of a large file\n";
        WriteFile(work / "src/large.txt", large);
        WriteFile(work / "src/small.txt", std::string(5000, 's'));
        WriteFile(work / "src/tiny.txt", "fits\n");
        ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "a.lzh", 2, 5, {"large.txt", "small.txt", "tiny.txt"}));
    }
    TempDir work;
};

// Files beyond the size limit of the process (ulimit -f, with SIGXFSZ ignored so that the
// write fails instead) are write errors and left out, whether the failing write comes while the
// member is decoded or only when its last gathered bytes are written; the others are extracted.
TEST_F(WriteErrors, FilesThatCannotBeWrittenWholeAreReportedAndLeftOut) {
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = work / (std::string("out") + jobs);
        // 8 blocks of 512 bytes: 4096 bytes per file.
        const RunResult result = RunProgram({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
                                             LZH_TOOL_PATH, "x", "-q", "-j", jobs, "-C", out, work / "a.lzh"});
        EXPECT_TRUE(result.Exited(1)) << result.Describe();
        for (const char* name : {"large.txt", "small.txt"}) {
            EXPECT_NE(result.err.find(std::string(name) + ": write error: "), std::string::npos) << result.err;
        }
        EXPECT_EQ(CountLines(result.err), 2u) << result.err;
        EXPECT_EQ(ListTree(out), std::vector<std::string>{"tiny.txt"});
        EXPECT_EQ(ReadFile(out + "/tiny.txt"), "fits\n");
    }
}

// lzh p into a full device: one error, whether the failing write comes while a member is
// printed or only when the buffered output is flushed at the end.
TEST_F(WriteErrors, PrintingIntoAFullDeviceIsOneError) {
    for (const char* member : {"large.txt", "tiny.txt"}) {
        SCOPED_TRACE(member);
        RunOptions options;
        options.stdoutFile = "/dev/full";
        const RunResult result = RunLzh({"p", work / "a.lzh", member}, options);
        EXPECT_TRUE(result.Exited(1)) << result.Describe();
        EXPECT_EQ(result.err, "lzh: write error on standard output: No space left on device\n");
    }
}

}  // namespace
