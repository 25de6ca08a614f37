// Commands that change an archive: lzh a when some inputs cannot be read (the others are added,
// each failure reported, status 1, as tar does; nothing written when nothing could be added),
// lzh u (only newer files replace their members), lzh d (members removed by name or pattern).
// lhasa checks every archive written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

// The member names lhasa lists, and whether lhasa tests the archive as sound.
std::vector<std::string> PeerNames(const std::string& archive) {
    const std::string lhasa = RequirePeer("lha", "lhasa");
    if (lhasa.empty()) return {};
    const RunResult tested = RunProgram({lhasa, "t", archive});
    EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    const RunResult listed = RunProgram({lhasa, "-l", archive});
    std::vector<std::string> names;
    // Lines between the two dashed rules; the name is the last field.
    bool inside = false;
    size_t start = 0;
    while (start < listed.out.size()) {
        size_t end = listed.out.find('\n', start);
        if (end == std::string::npos) end = listed.out.size();
        const std::string line = listed.out.substr(start, end - start);
        start = end + 1;
        if (line.rfind("----", 0) == 0) {
            if (inside) break;
            inside = true;
            continue;
        }
        if (inside) names.push_back(line.substr(line.rfind(' ') + 1));
    }
    return names;
}

void SetTime(const std::string& path, time_t when) {
    struct utimbuf times {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

class ArchiveChanges : public ::testing::Test {
protected:
    void SetUp() override {
        inWork.directory = work.Path();
        WriteFile(work / "a.txt", "first file\n");
        WriteFile(work / "b.txt", "second file\n");
    }
    RunResult Lzh(const std::vector<std::string>& args) { return RunLzh(args, inWork); }
    // Everything in the work directory besides the inputs: no temporary file is left.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> left;
        for (const std::string& entry : ListTree(work.Path())) {
            if (entry.find(".lzh.") != std::string::npos) left.push_back(entry);
        }
        return left;
    }
    TempDir work;
    RunOptions inWork;
};

TEST_F(ArchiveChanges, UnreadableInputsAreReportedAndTheOthersAdded) {
    ASSERT_EQ(mkfifo((work / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(Lzh({"a", "-q", "arc.lzh", "b.txt"}).Exited(0));
    // A name no header can hold is an input that cannot be added, like an unreadable one.
    WriteFile(work / "back\\slash", "b");
    const RunResult result =
        Lzh({"a", "arc.lzh", "missing.txt", "a.txt", "fifo", "back\\slash"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("missing.txt: No such file or directory; not added"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("fifo: not a regular file, directory or link; not added\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("slash: a name with '\\' in it cannot be stored"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("no archive written"), std::string::npos) << result.err;
    EXPECT_EQ(PeerNames(work / "arc.lzh"), (std::vector<std::string>{"b.txt", "a.txt"}));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The directory being archived holds the archive: the archive is left out with a note, and
// its temporary file, a name the user never gave, without one.
TEST_F(ArchiveChanges, ArchiveInsideTheInputsIsLeftOut) {
    const RunResult first = Lzh({"a", "-q", "arc.lzh", "."});
    EXPECT_TRUE(first.Exited(0)) << first.Describe();
    EXPECT_EQ(first.err, "");
    const RunResult second = Lzh({"a", "-q", "arc.lzh", "."});
    EXPECT_TRUE(second.Exited(0)) << second.Describe();
    EXPECT_EQ(second.err, "lzh a: ./arc.lzh: the archive itself, not added\n");
    EXPECT_EQ(PeerNames(work / "arc.lzh"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(ArchiveChanges, NothingAddedWritesNothing) {
    ASSERT_EQ(mkfifo((work / "fifo").c_str(), 0600), 0);
    for (const std::vector<std::string>& inputs :
         {std::vector<std::string>{"fifo"}, {"/dev/null"}, {"missing.txt", "fifo"}}) {
        std::vector<std::string> args = {"a", "new.lzh"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const RunResult result = Lzh(args);
        EXPECT_TRUE(result.Exited(1)) << result.Describe();
        EXPECT_NE(result.err.find("no archive written"), std::string::npos) << result.err;
        EXPECT_FALSE(Exists(work / "new.lzh"));
    }
    ASSERT_TRUE(Lzh({"a", "-q", "arc.lzh", "a.txt"}).Exited(0));
    const std::string before = ReadFile(work / "arc.lzh");
    const RunResult result = Lzh({"a", "arc.lzh", "fifo"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("arc.lzh is left as it was"), std::string::npos) << result.err;
    EXPECT_TRUE(ReadFile(work / "arc.lzh") == before);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(ArchiveChanges, UpdateReplacesOnlyWithNewerFiles) {
    for (const char* level : {"-0", "-2"}) {
        SCOPED_TRACE(level);
        std::remove((work / "arc.lzh").c_str());
        WriteFile(work / "a.txt", "first file\n");
        WriteFile(work / "b.txt", "second file\n");
        // An odd second: an MS-DOS time keeps it rounded down, and the file is no newer.
        SetTime(work / "a.txt", 1600000001);
        SetTime(work / "b.txt", 1600000001);
        ASSERT_TRUE(Lzh({"a", "-q", level, "arc.lzh", "a.txt", "b.txt"}).Exited(0));

        WriteFile(work / "a.txt", "first file, changed\n");
        SetTime(work / "a.txt", 1600000100);
        WriteFile(work / "b.txt", "second file, older copy\n");
        SetTime(work / "b.txt", 1500000000);
        WriteFile(work / "c.txt", "third file\n");
        const RunResult result = Lzh({"u", level, "arc.lzh", "a.txt", "b.txt", "c.txt"});
        ASSERT_TRUE(result.Exited(0)) << result.Describe();
        EXPECT_NE(result.out.find("replaced -lh0-"), std::string::npos) << result.out;
        EXPECT_EQ(PeerNames(work / "arc.lzh"),
                  (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        EXPECT_EQ(Lzh({"p", "arc.lzh"}).out, "first file, changed\nsecond file\nthird file\n");

        // Nothing newer: the archive stays as it is.
        WriteFile(work / "b.txt", "second file\n");
        SetTime(work / "b.txt", 1600000001);
        const std::string before = ReadFile(work / "arc.lzh");
        const RunResult again = Lzh({"uq", "arc.lzh", "a.txt", "b.txt", "c.txt"});
        EXPECT_TRUE(again.Exited(0)) << again.Describe();
        EXPECT_TRUE(ReadFile(work / "arc.lzh") == before);
    }
}

TEST_F(ArchiveChanges, DeleteByNameAndPattern) {
    WriteFile(work / "dir/x.c", "x");
    WriteFile(work / "dir/y.h", "y");
    WriteFile(work / "notes.md", "n");
    ASSERT_TRUE(Lzh({"a", "-q", "arc.lzh", "a.txt", "b.txt", "dir", "notes.md"}).Exited(0));

    RunResult result = Lzh({"d", "arc.lzh", "*.md", "dir/y.h"});
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    EXPECT_NE(result.out.find("deleted notes.md"), std::string::npos) << result.out;
    EXPECT_EQ(PeerNames(work / "arc.lzh"),
              (std::vector<std::string>{"a.txt", "b.txt", "dir/", "dir/x.c"}));

    // A name that selects nothing is reported; the others are still deleted.
    result = Lzh({"dq", "arc.lzh", "nothing*", "dir"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("nothing*: not in the archive"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(PeerNames(work / "arc.lzh"), (std::vector<std::string>{"a.txt", "b.txt"}));

    // Nothing selected at all: the archive is left as it was.
    const std::string before = ReadFile(work / "arc.lzh");
    result = Lzh({"d", "arc.lzh", "missing.txt"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("arc.lzh is left as it was"), std::string::npos) << result.err;
    EXPECT_TRUE(ReadFile(work / "arc.lzh") == before);

    // Every member deleted: an empty archive, which lists as one.
    result = Lzh({"d", "arc.lzh", "*"});
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    const RunResult listed = Lzh({"l", "arc.lzh"});
    EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
    EXPECT_NE(listed.out.find("0 members"), std::string::npos) << listed.out;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});

    EXPECT_TRUE(Lzh({"d", "arc.lzh"}).Exited(2));
    EXPECT_TRUE(Lzh({"d", "missing.lzh", "a.txt"}).Exited(1));
}

}  // namespace
