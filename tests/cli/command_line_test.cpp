// The command line of lzh as a user meets it: exit status and messages, options before or
// after the archive name, where the plug-in is looked for, overwrite and member selection,
// restored permission bits and times, no half files after a failed member, escaped names.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;
using testarchive::MemberSpec;

// Leaves the header level at StoredMember's default. Tests that need another level, method, CRC,
// mode or time change the returned spec before encoding it.
MemberSpec Stored(const std::string& path, const std::string& data) {
    return testarchive::StoredMember(path, data);
}

// Status 2 is kept for a wrong command line, and status 1 for a run that failed on a file. This
// test never creates a.lzh, so status 2 also shows that the arguments are judged before the
// archive is opened.
TEST(UsageErrors, ExitTwoWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nosuchcommand"},
        {"l"},
        {"l", "a.lzh", "-f"},
        {"t", "a.lzh", "-x"},
        {"x"},
        {"x", "a.lzh", "-C"},
        {"decompress"},
        {"decompress", "--method", "3", "--size", "10"},
        {"decompress", "--method", "6"},
        {"decompress", "--method", "6", "--size", "-1"},
        {"decompress", "--method", "6", "--size", "10", "extra"},
        {"--plugin"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& arg : args) shown += arg + " ";
        const RunResult result = RunLzh(args);
        EXPECT_TRUE(result.Exited(2)) << shown << result.Describe();
        EXPECT_FALSE(result.err.empty()) << shown;
        // The message must go to stderr alone, or a script reading stdout would take it for
        // output.
        EXPECT_TRUE(result.out.empty()) << shown << result.out;
    }
}

TEST(UsageErrors, HelpListsEveryCommandInTheOrderUsersNeedThem) {
    const RunResult result = RunLzh({"--help"});
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    // The comparison below is strict, so even the first command must come after the start of the
    // help text.
    size_t previous = 0;
    // a, x, l, t first; then the rest.
    for (const char* text : {"lzh a ", "lzh x ", "lzh l ARCHIVE", "lzh t ARCHIVE", "lzh v ",
                             "lzh p ", "lzh compress", "lzh decompress --method N --size BYTES"}) {
        // This finds the first occurrence, so naming a later command early in the help fails the
        // order check even if the list itself is in order.
        const size_t at = result.out.find(text);
        EXPECT_NE(at, std::string::npos) << text << "\n" << result.out;
        // A text that is not found leaves previous alone. Storing npos there would make every
        // later text fail as well.
        if (at != std::string::npos) {
            EXPECT_GT(at, previous) << text << " out of order";
            previous = at;
        }
    }
    for (const char* text : {"--plugin PATH", "LZH_PLUGIN", "next to the lzh executable",
                             "exit status", "lzh COMMAND --help"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
    // With --help the command needs no archive, although a bare "x" is a usage error.
    EXPECT_TRUE(RunLzh({"x", "--help"}).Exited(0));
}

TEST(UsageErrors, MissingOrNonArchiveFilesNameTheFile) {
    TempDir work;
    // This file opens but holds no member header, so it must get a different message from the
    // missing file.
    WriteFile(work / "notes.txt", std::string(3000, 'n'));
    const std::vector<std::string> commands = {"l", "t", "x"};
    // x runs here without -C, so the working directory is set to the scratch directory to keep
    // anything it might write there.
    RunOptions inWork;
    inWork.directory = work.Path();
    for (const std::string& command : commands) {
        RunResult missing = RunLzh({command, work / "missing.lzh"}, inWork);
        EXPECT_TRUE(missing.Exited(1)) << command << missing.Describe();
        EXPECT_NE(missing.err.find("missing.lzh: cannot open"), std::string::npos) << missing.err;

        RunResult text = RunLzh({command, work / "notes.txt"}, inWork);
        EXPECT_TRUE(text.Exited(1)) << command << text.Describe();
        EXPECT_NE(text.err.find("notes.txt: no LHA member header found"), std::string::npos)
            << text.err;
    }
}

// An archive with one compressed (-lh5-) and one stored member, made by jlha.
class PluginLookup : public ::testing::Test {
protected:
    // mixed.lzh holds just the compressed text.txt and stored.lzh just a stored member. The text
    // repeats seven different lines (i % 7), so it compresses well and its member needs the
    // plug-in to be read. If jlha fails, the ASSERT here keeps the test bodies from running.
    void SetUp() override {
        std::string text;
        for (int i = 0; i < 500; ++i) text += "compressible line " + std::to_string(i % 7) + "\n";
        WriteFile(work / "src/text.txt", text);
        ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "mixed.lzh", 2, 5, {"text.txt"}));
        WriteFile(work / "stored.lzh", testarchive::EncodeArchive({Stored("plain", "plain")}));
    }
    // pluginArgs go before the command. LZH_PLUGIN is unset so that a value from the developer's
    // own shell cannot decide the result. Cases that pass it in env rely on setEnv winning over
    // unsetEnv for the same name.
    RunResult Test(const std::string& archive, std::vector<std::string> pluginArgs,
                   std::map<std::string, std::string> env) {
        std::vector<std::string> args = pluginArgs;
        args.insert(args.end(), {"t", archive});
        RunOptions options;
        options.setEnv = std::move(env);
        options.unsetEnv = {"LZH_PLUGIN"};
        return RunLzh(args, options);
    }
    TempDir work;
};

TEST_F(PluginLookup, OptionThenEnvironmentThenNextToTheExecutable) {
    const std::string archive = work / "mixed.lzh";
    const std::string bad = work / "no-such-plugin.so";

    RunResult nextToTool = Test(archive, {}, {});
    EXPECT_TRUE(nextToTool.Exited(0)) << nextToTool.Describe();

    // The run above showed that the plug-in next to the executable works, so this failure proves
    // that a bad LZH_PLUGIN is reported and not passed over for the next place.
    RunResult fromEnvironment = Test(archive, {}, {{"LZH_PLUGIN", bad}});
    EXPECT_TRUE(fromEnvironment.Exited(1)) << fromEnvironment.Describe();
    EXPECT_NE(fromEnvironment.err.find(bad), std::string::npos) << fromEnvironment.err;
    EXPECT_NE(fromEnvironment.err.find("text.txt"), std::string::npos) << fromEnvironment.err;

    // A good option with a bad variable, then the reverse below: the option decides both times,
    // and a bad one is not rescued by a good variable. The second run also covers the
    // --plugin=PATH spelling.
    RunResult optionFirst = Test(archive, {"--plugin", LZH_PLUGIN_PATH}, {{"LZH_PLUGIN", bad}});
    EXPECT_TRUE(optionFirst.Exited(0)) << optionFirst.Describe();

    RunResult badOption = Test(archive, {"--plugin=" + bad}, {{"LZH_PLUGIN", LZH_PLUGIN_PATH}});
    EXPECT_TRUE(badOption.Exited(1)) << badOption.Describe();
    EXPECT_NE(badOption.err.find(bad), std::string::npos) << badOption.err;

    // Stored members need no plug-in at all.
    RunResult storedOnly = Test(work / "stored.lzh", {"--plugin", bad}, {});
    EXPECT_TRUE(storedOnly.Exited(0)) << storedOnly.Describe();
}

TEST_F(PluginLookup, OptionsMayComeBeforeOrAfterTheArchive) {
    const std::vector<std::vector<std::string>> orders = {
        {"x", "-C", "OUT", "-f", "ARCHIVE"},
        {"x", "ARCHIVE", "-f", "-C", "OUT"},
        {"--plugin", LZH_PLUGIN_PATH, "x", "ARCHIVE", "-C", "OUT"},
        {"x", "ARCHIVE", "-C", "OUT", "--plugin", LZH_PLUGIN_PATH, "text.txt"},
    };
    int run = 0;
    // Each row is copied because OUT and ARCHIVE are replaced in place by real paths.
    for (std::vector<std::string> args : orders) {
        // A new directory for each run (out1, out2 and so on) keeps a file from an earlier run
        // from satisfying the check, or from stopping the rows that have no -f.
        const std::string out = work / ("out" + std::to_string(++run));
        for (std::string& arg : args) {
            if (arg == "OUT") arg = out;
            if (arg == "ARCHIVE") arg = work / "mixed.lzh";
        }
        const RunResult result = RunLzh(args);
        EXPECT_TRUE(result.Exited(0)) << run << result.Describe();
        EXPECT_EQ(ReadFile(out + "/text.txt"), ReadFile(work / "src/text.txt")) << run;
    }
}

class ExtractionRules : public ::testing::Test {
protected:
    // Each call rewrites a.lzh but keeps the out directory, so a second call in the same test
    // meets the files of the first. extra may hold options or member names.
    RunResult Extract(const std::vector<MemberSpec>& members, std::vector<std::string> extra = {}) {
        WriteFile(work / "a.lzh", testarchive::EncodeArchive(members));
        std::vector<std::string> args = {"x", work / "a.lzh", "-C", work / "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunLzh(args);
    }
    TempDir work;
};

TEST_F(ExtractionRules, ExistingFilesAreKeptUnlessForced) {
    WriteFile(work / "out/file.txt", "old content");
    // The refused member comes first, so finding other.txt shows that extraction goes on after it.
    RunResult kept = Extract({Stored("file.txt", "new content"), Stored("other.txt", "other")});
    EXPECT_TRUE(kept.Exited(1)) << kept.Describe();
    EXPECT_NE(kept.err.find("a.lzh: file.txt: already exists; not overwritten (use -f)"),
              std::string::npos)
        << kept.err;
    EXPECT_EQ(ReadFile(work / "out/file.txt"), "old content");
    EXPECT_EQ(ReadFile(work / "out/other.txt"), "other");

    RunResult forced = Extract({Stored("file.txt", "new content")}, {"-f"});
    EXPECT_TRUE(forced.Exited(0)) << forced.Describe();
    EXPECT_EQ(ReadFile(work / "out/file.txt"), "new content");
}

TEST_F(ExtractionRules, SelectedMembersAndDirectoriesOnly) {
    // dirx shares its first letters with dir, so a plain prefix match on "dir" would wrongly
    // select dirx/c.txt. Selecting "dir/" must take dir/a.txt and, one level deeper,
    // dir/sub/b.txt.
    const std::vector<MemberSpec> members = {Stored("top.txt", "t"), Stored("dir/a.txt", "a"),
                                             Stored("dir/sub/b.txt", "b"),
                                             Stored("dirx/c.txt", "c")};
    RunResult result = Extract(members, {"dir/", "top.txt"});
    EXPECT_TRUE(result.Exited(0)) << result.Describe();
    EXPECT_EQ(ListTree(work / "out"), (std::vector<std::string>{"dir", "dir/a.txt", "dir/sub",
                                                                "dir/sub/b.txt", "top.txt"}));

    RunResult missing = Extract(members, {"nothing.txt"});
    EXPECT_TRUE(missing.Exited(1)) << missing.Describe();
    EXPECT_NE(missing.err.find("a.lzh: nothing.txt: not in the archive"), std::string::npos)
        << missing.err;
}

TEST_F(ExtractionRules, PermissionBitsAndTimesAreRestored) {
    // umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    MemberSpec script = Stored("bin/run.sh", "#!/bin/sh\n");
    script.permissions = 0750;
    script.unixTime = 1234567890;
    // The directory comes before the file inside it. Creating bin/run.sh changes the directory's
    // modification time, so the time checked below holds only if it is set after the contents are
    // written.
    MemberSpec directory;
    directory.method = "-lhd-";
    directory.path = "bin";
    directory.permissions = 0711;
    directory.unixTime = 1111111111;
    MemberSpec plain = Stored("plain.txt", "no mode in the header");
    plain.level = 0;
    plain.osId = 0;
    // The value is even, so the two-second steps lose nothing and the exact time can be expected.
    plain.unixTime = 1300000000;  // MS-DOS time: local, two-second steps

    RunResult result = Extract({directory, script, plain});
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    struct stat info {};
    ASSERT_EQ(stat((work / "out/bin/run.sh").c_str(), &info), 0);
    // 07777 drops the file type bits from st_mode. The process umask still applies: with 077, the
    // stored 0750 becomes 0700.
    EXPECT_EQ(info.st_mode & 07777, 0750u & ~mask);
    EXPECT_EQ(info.st_mtime, 1234567890);
    ASSERT_EQ(stat((work / "out/bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0711u & ~mask);
    EXPECT_EQ(info.st_mtime, 1111111111);
    ASSERT_EQ(stat((work / "out/plain.txt").c_str(), &info), 0);
    // Without a stored mode the file gets the usual 0666 less the umask, which is 0644 with 022.
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(info.st_mtime, 1300000000);
}

TEST_F(ExtractionRules, FailedMemberLeavesNoFileBehind) {
    MemberSpec damaged = Stored("bad.txt", "content whose CRC is wrong");
    damaged.crc = 0xBEEF;
    MemberSpec unsupported = Stored("old.bin", "lh2 data");
    unsupported.method = "-lh2-";
    WriteFile(work / "out/keep.txt", "existing");
    // Even with -f, the old file may be replaced only once the new content has passed its CRC
    // check, so keep.txt must still read "existing" afterwards.
    MemberSpec replaced = Stored("keep.txt", "would replace");
    replaced.crc = 0x0001;

    RunResult result = Extract({damaged, unsupported, replaced, Stored("ok.txt", "ok")}, {"-f"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("a.lzh: bad.txt: CRC-16 mismatch"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("a.lzh: old.bin: unsupported method -lh2-"), std::string::npos)
        << result.err;
    // The exact list also catches temporary files left under other names, and ok.txt, last in the
    // archive, shows that three failures did not stop the run.
    EXPECT_EQ(ListTree(work / "out"), (std::vector<std::string>{"keep.txt", "ok.txt"}));
    EXPECT_EQ(ReadFile(work / "out/keep.txt"), "existing");
}

TEST(EscapedOutput, NamesNeverReachTheTerminalRaw) {
    TempDir work;
    // The name holds sequences that set the window title and clear the screen, then a line break
    // that would forge a line of output.
    const std::string hostile = "\x1b]0;owned\x07\x1b[2Jname\r\nfake line";
    MemberSpec bad = Stored(hostile, "x");
    bad.crc = 0x4242;
    // One member is sound and one has a wrong CRC, so the name has to pass through both ordinary
    // output and error messages.
    WriteFile(work / "a.lzh", testarchive::EncodeArchive({Stored(hostile + "-ok", "y"), bad}));
    const std::vector<std::string> commands = {"l", "t", "x"};
    for (const std::string& command : commands) {
        const RunResult result = RunLzh({command, work / "a.lzh", "-C", work / "out"});
        const RunResult listed = command == "x" ? result : RunLzh({command, work / "a.lzh"});
        for (const std::string* stream : {&listed.out, &listed.err}) {
            for (char c : *stream) {
                // char may be signed, and bytes from 0x80 up would then be negative and fail the
                // comparison.
                const unsigned char byte = static_cast<unsigned char>(c);
                // Newline is allowed because the tool ends its own lines with it, so this loop
                // cannot notice a raw newline from the name. The search below does, as it wants
                // the line break spelled out as \r\n in visible characters.
                EXPECT_TRUE(byte >= 0x20 || byte == '\n') << command << ": raw byte " << int(byte);
            }
        }
        EXPECT_NE((listed.out + listed.err).find("\\e]0;owned\\x07\\e[2Jname\\r\\nfake line"),
                  std::string::npos)
            << command << "\n" << listed.out << listed.err;
    }
}

}  // namespace
