// What lzh a and u say about their inputs agrees with what they stored: a file that changes
// while it is read is not stored (its old member stays), and a directory whose contents cannot
// be read is added as a directory and said to be so, once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

void SetTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Runs lzh with its test pause after the first file it reads to the end: change is applied
// while lzh waits there, after the file's last byte was read and before it is looked at again.
RunResult RunChangingTheFirstFileRead(const std::vector<std::string>& args,
                                      const std::string& directory, const std::string& fifo,
                                      const std::function<void()>& change) {
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bool changed = false;
    std::atomic<bool> finished{false};
    std::thread changer([&] {
        // The fifo opens for writing once lzh waits at its other end; a run that ends without
        // waiting there stops the tries.
        int fd = -1;
        while (fd < 0 && !finished) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        change();
        changed = true;
        close(fd);  // lets lzh go on
    });
    RunOptions options;
    options.directory = directory;
    options.setEnv["LZH_TEST_PAUSE_AFTER_READ"] = fifo;
    RunResult result = RunLzh(args, options);
    finished = true;
    changer.join();
    EXPECT_TRUE(changed) << "lzh never paused after reading a file";
    unlink(fifo.c_str());
    return result;
}

// Before, a file that shrank while read was stored cut short, with exit 0.
TEST(ChangingFile, IsNotStoredAndItsOldMemberStays) {
    struct Change {
        const char* label;
        void (*apply)(const std::string& path);
    };
    const Change changes[] = {
        {"shrinks", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 100), 0); }},
        {"grows",
         [](const std::string& path) {
             const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "more\n", 5), 5);
             close(fd);
         }},
        {"rewritten in place, same size",
         [](const std::string& path) {
             const int fd = open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "XXXX", 4), 4);
             close(fd);
             SetTime(path, time(nullptr) + 2000);
         }},
    };
    struct Run {
        const char* label;
        std::vector<std::string> args;
        bool hasOldMember;
    };
    const Run runs[] = {
        {"lzh a", {"a", "-j1", "archive.lzh", "changing.txt", "added.txt"}, true},
        {"lzh u", {"u", "-j1", "archive.lzh", "changing.txt", "added.txt"}, true},
        {"lzh a, packed by a worker", {"a", "-j4", "archive.lzh", "changing.txt"}, true},
        {"lzh a, new archive", {"a", "-j1", "new.lzh", "changing.txt", "added.txt"}, false},
    };
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 97) + "\n";
    const std::string oldText = "the old member\n";
    for (const Change& change : changes) {
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(change.label) + ", " + run.label);
            TempDir work;
            WriteFile(work / "changing.txt", oldText);
            WriteFile(work / "kept.txt", "kept\n");
            RunOptions here;
            here.directory = work.Path();
            ASSERT_TRUE(RunLzh({"a", "-q", "archive.lzh", "changing.txt", "kept.txt"}, here).Exited(0));
            WriteFile(work / "changing.txt", text);
            SetTime(work / "changing.txt", time(nullptr) + 1000);  // newer, for lzh u
            WriteFile(work / "added.txt", "added\n");

            const RunResult result = RunChangingTheFirstFileRead(
                run.args, work.Path(), work / "pause",
                [&] { change.apply(work / "changing.txt"); });
            EXPECT_TRUE(result.Exited(1)) << result.Describe();
            // Said once, first (a run that added nothing says so after it).
            EXPECT_EQ(result.err.find("lzh " + run.args[0] +
                                      ": changing.txt: file changed as we read it; not added\n"),
                      0u)
                << result.err;
            EXPECT_EQ(Occurrences(result.err, "changing.txt"), 1u) << result.err;
            const std::string archive = run.args[2];
            const RunResult changing = RunLzh({"p", archive, "changing.txt"}, here);
            if (run.hasOldMember) {
                EXPECT_TRUE(changing.out == oldText)
                    << "the old member was replaced by " << changing.out.size() << " bytes";
            } else {
                EXPECT_TRUE(changing.Exited(1)) << "the changed file was stored";
            }
            if (run.args.size() > 4) {
                EXPECT_EQ(RunLzh({"p", archive, "added.txt"}, here).out, "added\n");
            }
            const RunResult tested = RunLzh({"t", archive}, here);
            EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
        }
    }
}

// Tests run as root here, and root reads any directory: the directory is made unreadable to
// lzh by running it without the capabilities that override permissions (setpriv, util-linux).
RunResult RunWithoutOverridingPermissions(const std::vector<std::string>& args,
                                          const std::string& directory) {
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        argv = {FindTool("setpriv"), "--inh-caps=-all", "--bounding-set",
                "-dac_override,-dac_read_search", "--"};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.directory = directory;
    return RunProgram(argv, options);
}

// Before, it was reported as "not added" and then added.
TEST(UnreadableDirectory, IsAddedAsADirectoryAndSaidOnce) {
    if (geteuid() == 0 && FindTool("setpriv").empty()) GTEST_SKIP() << "setpriv (util-linux) is missing";
    TempDir work;
    WriteFile(work / "tree/ok.txt", "ok\n");
    WriteFile(work / "tree/locked/inside.txt", "inside\n");
    ASSERT_EQ(chmod((work / "tree/locked").c_str(), 0), 0);
    const RunResult probe = RunWithoutOverridingPermissions({"/bin/ls", "tree/locked"}, work.Path());
    if (probe.Exited(0)) {
        chmod((work / "tree/locked").c_str(), 0755);
        GTEST_SKIP() << "a directory without permissions can still be read here";
    }

    const RunResult result =
        RunWithoutOverridingPermissions({LZH_TOOL_PATH, "a", "-q", "a.lzh", "tree"}, work.Path());
    chmod((work / "tree/locked").c_str(), 0755);
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_EQ(result.err,
              "lzh a: tree/locked: contents not readable (Permission denied); the directory is "
              "added without them\n");
    const RunResult listed = RunLzh({"l", work / "a.lzh"});
    EXPECT_NE(listed.out.find(" tree/locked/\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(" tree/ok.txt\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("3 members"), std::string::npos) << listed.out;
    EXPECT_EQ(Occurrences(listed.out, "inside.txt"), 0u);
}

}  // namespace
