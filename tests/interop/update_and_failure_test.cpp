// Adding to an existing archive that loses, duplicates or re-encodes members, and failed runs
// that damage or lose the old archive or leave temporary files behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/interop/FileTree.h"
#include "tests/interop/LhasaListing.h"
#include "tests/interop/SampleTree.h"
#include "tests/interop/ToolRunner.h"

namespace interop {
namespace {

using Argv = std::vector<std::string>;

// Names and methods of the members in the order lhasa lists them.
std::vector<std::pair<std::string, std::string>> ListMembers(const std::string& archive) {
    const RunResult listed = RunTool({"lhasa", "v", archive});
    EXPECT_EQ(listed.status, 0) << listed.Describe();
    return ParseLhasaListing(listed.out);
}

struct OldArchiveMaker {
    const char* label;
    Argv command;  // run in the work directory; the archive name is appended, then the files
};
void PrintTo(const OldArchiveMaker& maker, std::ostream* os) { *os << maker.label; }

class AddingToAnArchive : public ::testing::TestWithParam<OldArchiveMaker> {};

// The second run names a.txt again (changed) and a new d.txt: a.txt is replaced where it
// stood, b.txt and sub/c.txt are copied over as they were (their method unchanged, so not
// re-encoded), d.txt comes last; every peer still reads the result.
TEST_P(AddingToAnArchive, ReplacesSameNameKeepsTheRest) {
    ScratchDir dir;
    const std::string text = ReadFile(CorpusFile("alice29.txt"));
    const std::string work = dir / "work";
    MakeDirectories(work + "/sub");
    WriteFile(work + "/a.txt", text.substr(0, 40000));
    WriteFile(work + "/b.txt", text.substr(40000, 30000));
    WriteFile(work + "/sub/c.txt", text.substr(70000, 20000));

    Argv first = GetParam().command;
    first.push_back(dir / "arc.lzh");
    for (const char* f : {"a.txt", "b.txt", "sub"}) first.push_back(f);
    const RunResult made = RunTool(first, work);
    ASSERT_EQ(made.status, 0) << made.Describe();
    const auto before = ListMembers(dir / "arc.lzh");
    ASSERT_FALSE(before.empty());

    WriteFile(work + "/a.txt", text.substr(90000, 12345));
    WriteFile(work + "/d.txt", text.substr(110000, 5000));
    const RunResult added = RunTool({LzhTool(), "a", "-q", dir / "arc.lzh", "a.txt", "d.txt"}, work);
    ASSERT_EQ(added.status, 0) << added.Describe();

    auto expected = before;
    for (auto& [name, method] : expected) {
        if (name == "a.txt") method = "-lh5-";  // the default method
    }
    expected.emplace_back("d.txt", "-lh5-");
    EXPECT_EQ(ListMembers(dir / "arc.lzh"), expected);

    for (const Argv& test : {Argv{"lhasa", "t", dir / "arc.lzh"}, Argv{"7zz", "t", dir / "arc.lzh"},
                             Argv{LzhTool(), "t", dir / "arc.lzh"}}) {
        const RunResult tested = RunTool(test);
        EXPECT_EQ(tested.status, 0) << test[0] << "\n" << tested.Describe();
    }
    MakeDirectories(dir / "out");
    const RunResult extracted = RunTool({"bsdtar", "-xf", dir / "arc.lzh", "-C", dir / "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.Describe();
    EXPECT_EQ(CompareTrees(work, dir / "out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    OldArchiveMakers, AddingToAnArchive,
    ::testing::Values(OldArchiveMaker{"lzh_level2", {LZH_TOOL_PATH, "a", "-q"}},
                      OldArchiveMaker{"lzh_level0", {LZH_TOOL_PATH, "a", "-q", "-0"}},
                      OldArchiveMaker{"jlha_level0_lh5", {"jlha", "a0o5q"}},
                      OldArchiveMaker{"jlha_level1_lh7", {"jlha", "a1o7q"}}),
    [](const ::testing::TestParamInfo<OldArchiveMaker>& info) { return info.param.label; });

// A name given twice, or reached twice, is stored once.
TEST(AddingToAnArchive, DuplicateNamesStoredOnce) {
    ScratchDir dir;
    MakeDirectories(dir / "sub");
    WriteFile(dir / "sub/x.txt", "x\n");
    const RunResult made =
        RunTool({LzhTool(), "a", "-q", dir / "arc.lzh", "sub", "sub/x.txt", "./sub/x.txt"}, dir.Path());
    ASSERT_EQ(made.status, 0) << made.Describe();
    const std::vector<std::pair<std::string, std::string>> expected = {{"sub/", "-lhd-"},
                                                                       {"sub/x.txt", "-lh0-"}};
    EXPECT_EQ(ListMembers(dir / "arc.lzh"), expected);
}

struct FailureCase {
    const char* label;
    bool archiveExists;
    // Changes the setting before the failing run (dir is the scratch directory).
    std::function<void(const std::string& dir)> prepare;
    Argv arguments;  // after the lzh binary; "@" stands for the scratch directory
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

// A failed run reports it (status 1, a message), leaves the old archive byte for byte as it
// was (or no archive when there was none) and no temporary file.
TEST_P(FailedRun, LeavesOldArchiveAndNoLeftovers) {
    const FailureCase& c = GetParam();
    ScratchDir dir;
    WriteFile(dir / "a.txt", ReadFile(CorpusFile("alice29.txt")));
    WriteFile(dir / "b.txt", "second file\n");
    if (c.archiveExists) {
        const RunResult made = RunTool({LzhTool(), "a", "-q", "arc.lzh", "a.txt", "b.txt"}, dir.Path());
        ASSERT_EQ(made.status, 0) << made.Describe();
    }
    if (c.prepare) c.prepare(dir.Path());
    const bool existed = Exists(dir / "arc.lzh");
    const std::string before = existed ? ReadFile(dir / "arc.lzh") : "";
    const std::string listingBefore = ListDirectory(dir.Path());

    Argv argv{LzhTool()};
    for (std::string a : c.arguments) {
        if (a.rfind("@", 0) == 0) a = dir.Path() + a.substr(1);
        argv.push_back(a);
    }
    const RunResult failed = RunTool(argv, dir.Path());
    EXPECT_EQ(failed.status, 1) << failed.Describe();
    // The message says what happened to the archive.
    EXPECT_NE(failed.err.find(existed ? "arc.lzh is left as it was" : "no archive written"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(Exists(dir / "arc.lzh"), existed);
    if (existed) {
        EXPECT_TRUE(ReadFile(dir / "arc.lzh") == before) << "archive changed";
    }
    EXPECT_EQ(ListDirectory(dir.Path()), listingBefore) << "files left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedRun,
    ::testing::Values(
        FailureCase{"missing_file", true, nullptr, {"a", "arc.lzh", "missing.txt"}},
        FailureCase{"missing_file_new_archive", false, nullptr, {"a", "arc.lzh", "missing.txt"}},
        FailureCase{"no_plugin", true, nullptr,
                    {"--plugin", "@/nowhere/LZH.so", "a", "-o6", "arc.lzh", "b.txt"}},
        FailureCase{"name_too_long_for_level0", true,
                    [](const std::string& dir) { WriteFile(dir + "/" + std::string(240, 'n'), "n"); },
                    {"a", "-0", "arc.lzh", std::string(240, 'n')}},
        FailureCase{"link_without_unix_fields", true,
                    [](const std::string& dir) { symlink("a.txt", (dir + "/link").c_str()); },
                    {"a", "-g", "arc.lzh", "link"}},
        FailureCase{"backslash_in_name_at_level0", true,
                    [](const std::string& dir) { WriteFile(dir + "/back\\slash", "b"); },
                    {"a", "-0", "arc.lzh", "back\\slash"}},
        // Readers take '\' for a directory separator at every header level, and split a
        // link's name at its first '|': such names would come back as other names.
        FailureCase{"backslash_in_name", true,
                    [](const std::string& dir) { WriteFile(dir + "/back\\slash", "b"); },
                    {"a", "arc.lzh", "back\\slash"}},
        FailureCase{"bar_in_link_name", true,
                    [](const std::string& dir) { symlink("a.txt", (dir + "/li|nk").c_str()); },
                    {"a", "arc.lzh", "li|nk"}},
        FailureCase{"separator_byte_in_name", true,
                    [](const std::string& dir) {
                        MakeDirectories(dir + "/d\xff" + "e");
                        WriteFile(dir + "/d\xff" + "e/f", "f");
                    },
                    {"a", "arc.lzh", "d\xff" "e"}},
        FailureCase{"old_archive_truncated", true,
                    [](const std::string& dir) {
                        const std::string bytes = ReadFile(dir + "/arc.lzh");
                        WriteFile(dir + "/arc.lzh", bytes.substr(0, bytes.size() / 2));
                    },
                    {"a", "arc.lzh", "b.txt"}},
        FailureCase{"old_archive_not_an_archive", true,
                    [](const std::string& dir) { WriteFile(dir + "/arc.lzh", "just some text\n"); },
                    {"a", "arc.lzh", "b.txt"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

// A run stopped by a signal while it writes removes its temporary file and keeps the old
// archive.
TEST(FailedRun, InterruptedRunLeavesOldArchive) {
    // One worker writes the member into the temporary archive as it compresses; several
    // workers compress first and write the archive at the end, so there the run is stopped
    // while the temporary archive is still empty.
    for (const char* workers : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + workers);
        const bool direct = std::string(workers) == "1";
        ScratchDir dir;
        WriteFile(dir / "b.txt", "old\n");
        ASSERT_EQ(RunTool({LzhTool(), "a", "-q", "arc.lzh", "b.txt"}, dir.Path()).status, 0);
        const std::string before = ReadFile(dir / "arc.lzh");
        const std::string listingBefore = ListDirectory(dir.Path());
        const std::string big = CorpusFile("dickens");

        const pid_t pid = fork();
        if (pid == 0) {
            execl(LZH_TOOL_PATH, LZH_TOOL_PATH, "a", "-q", "-j", workers, (dir / "arc.lzh").c_str(),
                  big.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // Wait until the temporary archive is there (with data in it, for one worker), then
        // stop the run.
        bool sawTemporary = false;
        for (int i = 0; i < 3000 && !sawTemporary; ++i) {
            for (const auto& [name, entry] : Snapshot(dir.Path())) {
                if (name.rfind("arc.lzh.", 0) == 0 && (!direct || entry.content.size() > 0)) {
                    sawTemporary = true;
                }
            }
            if (!sawTemporary) usleep(2000);
        }
        if (!direct) usleep(50000);  // well inside the compression of dickens
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(sawTemporary) << "the run ended before it could be stopped";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        EXPECT_TRUE(ReadFile(dir / "arc.lzh") == before) << "archive changed";
        EXPECT_EQ(ListDirectory(dir.Path()), listingBefore) << "files left behind";
    }
}

}  // namespace
}  // namespace interop
