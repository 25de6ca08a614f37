// Archives as LHA tools of other systems write them, through the real lzh binary: level-3 and
// OS-9/68k headers listed and extracted, an Amiga comment shown by `lzh v` and kept out of
// the name, MacLHA members extracted as their data fork with `lzh v` saying so, and the
// committed jLHA archives of the older methods tested and extracted. lhasa confirms the
// hand-made archives where it reads them.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveBuilder.h"
#include "LegacyInputs.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;
using testarchive::MemberSpec;

MemberSpec File(int level, const std::string& path, const std::string& data) {
    return testarchive::StoredMember(path, data, level);
}

// A MacBinary file: header with the name and fork lengths, the forks padded to 128 bytes.
std::string MacBinaryData(const std::string& name, const std::string& dataFork,
                          const std::string& resourceFork) {
    std::string header(128, '\0');
    header[1] = static_cast<char>(name.size());
    header.replace(2, name.size(), name);
    for (int i = 0; i < 4; ++i) {
        header[0x53 + i] = static_cast<char>(dataFork.size() >> (24 - 8 * i));
        header[0x57 + i] = static_cast<char>(resourceFork.size() >> (24 - 8 * i));
    }
    auto padded = [](std::string fork) {
        fork.resize((fork.size() + 127) / 128 * 128, '\0');
        return fork;
    };
    return header + padded(dataFork) + padded(resourceFork);
}

class ForeignWriters : public ::testing::Test {
protected:
    std::string Archive(const std::vector<MemberSpec>& members) {
        const std::string path = work / "a.lzh";
        WriteFile(path, testarchive::EncodeArchive(members));
        return path;
    }
    TempDir work;
};

TEST_F(ForeignWriters, HeaderVariantsAreListedTestedAndExtracted) {
    MemberSpec os2 = File(3, "docs/os2.txt", "written by LHA for OS/2");
    os2.osId = '2';
    os2.extraExtended = {{0x7F, std::string(16, '\x01')}};
    MemberSpec os9 = File(2, "os9.txt", "written by OS-9/68k LHa");
    os9.osId = 'K';
    os9.headerCrc = false;
    os9.sizeTwoShort = true;
    MemberSpec amiga = File(1, "metadata.txt", "written on an Amiga");
    amiga.osId = 'A';
    amiga.nameComment = "This is a comment on the file.";
    const std::string archive = Archive({os2, os9, amiga, File(2, "last.txt", "last")});

    const RunResult listed = RunLzh({"v", archive});
    EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
    for (const char* expected : {"docs/os2.txt", "level 3, OS/2", "os9.txt", "level 2, OS-9/68k",
                                 "metadata.txt", "level 1, Amiga",
                                 "comment \"This is a comment on the file.\"", "last.txt"}) {
        EXPECT_NE(listed.out.find(expected), std::string::npos) << expected << "\n" << listed.out;
    }
    const RunResult tested = RunLzh({"t", archive});
    EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    const RunResult extracted = RunLzh({"x", archive, "-C", work / "out"});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    EXPECT_EQ(ReadFile(work / "out/docs/os2.txt"), "written by LHA for OS/2");
    EXPECT_EQ(ReadFile(work / "out/os9.txt"), "written by OS-9/68k LHa");
    EXPECT_EQ(ReadFile(work / "out/metadata.txt"), "written on an Amiga");
    EXPECT_EQ(ReadFile(work / "out/last.txt"), "last");

    // lhasa reads the same archive the same way.
    const std::string lhasa = RequirePeer("lhasa", "lhasa");
    if (lhasa.empty()) return;
    RunOptions inPeer;
    inPeer.directory = work / "peer";
    std::filesystem::create_directories(inPeer.directory);
    const RunResult peer = RunProgram({lhasa, "xq", archive}, inPeer);
    ASSERT_TRUE(peer.Exited(0)) << peer.Describe();
    EXPECT_EQ(ReadFile(work / "peer/os9.txt"), "written by OS-9/68k LHa");
    EXPECT_EQ(ReadFile(work / "peer/metadata.txt"), "written on an Amiga");
}

// Some Amiga LhA versions store a directory as an empty, nameless -lh0- member.
TEST_F(ForeignWriters, AmigaStoredDirectoriesAreMadeAsDirectories) {
    MemberSpec directory = File(1, "MainDir/02_EmptyDir/", "");
    directory.osId = 'A';
    MemberSpec file = File(1, "MainDir/file.txt", "in the main directory");
    file.osId = 'A';
    const std::string archive = Archive({file, directory});
    const RunResult listed = RunLzh({"l", archive});
    EXPECT_NE(listed.out.find("MainDir/02_EmptyDir/"), std::string::npos) << listed.out;
    const RunResult extracted = RunLzh({"x", archive, "-C", work / "out"});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    EXPECT_TRUE(std::filesystem::is_directory(work / "out/MainDir/02_EmptyDir"));
    EXPECT_EQ(ReadFile(work / "out/MainDir/file.txt"), "in the main directory");
}

TEST_F(ForeignWriters, MacLhaMembersGiveTheirDataFork) {
    MemberSpec mac = File(2, "Read Me", MacBinaryData("Read Me", "the data fork\r", "resources"));
    mac.osId = 'm';
    MemberSpec plain = File(2, "Plain", std::string(200, 'p'));
    plain.osId = 'm';  // from MacLHA, but without a MacBinary header: extracted whole
    const std::string archive = Archive({mac, plain});

    const RunResult listed = RunLzh({"v", archive});
    EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
    EXPECT_NE(listed.out.find("Macintosh, MacBinary: data fork 14, resource fork 9 bytes; data "
                              "fork extracted"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(listed.out.find("MacBinary", listed.out.find("Plain")), std::string::npos)
        << listed.out;
    const RunResult tested = RunLzh({"t", archive});
    EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    const RunResult extracted = RunLzh({"x", archive, "-C", work / "out"});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    EXPECT_EQ(ReadFile(work / "out/Read Me"), "the data fork\r");
    EXPECT_EQ(ReadFile(work / "out/Plain"), std::string(200, 'p'));
    const RunResult printed = RunLzh({"p", archive, "Read Me"});
    EXPECT_TRUE(printed.Exited(0)) << printed.Describe();
    EXPECT_EQ(printed.out, "the data fork\r");
}

// The MacBinary header holds the name in the archive's bytes (Mac Roman "Café"), which the
// member's name no longer is once read as UTF-8: the header is still told by it.
TEST_F(ForeignWriters, MacLhaMemberWithAMacRomanNameGivesItsDataFork) {
    MemberSpec mac = File(2, "Caf\x8E", MacBinaryData("Caf\x8E", "the data fork\r", ""));
    mac.osId = 'm';
    const std::string archive = Archive({mac});
    const RunResult extracted = RunLzh({"x", archive, "-C", work / "out"});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    EXPECT_EQ(ReadFile(work / "out/Café"), "the data fork\r");
}

// The committed jLHA archives of -lh1-, -lzs- and -lz5-: `lzh t` passes each, `lzh x` gives
// the inputs back, `lzh l` shows the method.
TEST_F(ForeignWriters, OlderMethodsFromJlhaAtEveryLevel) {
    const auto inputs = testarchive::LegacyFixtureInputs();
    for (const char* method : {"lh1", "lzs", "lz5"}) {
        for (int level = 0; level <= 3; ++level) {
            const std::string name = std::string(method) + "-level" + std::to_string(level);
            SCOPED_TRACE(name);
            const std::string archive = std::string(LZH_ARCHIVE_FIXTURES) + "/" + name + ".lzh";
            const RunResult tested = RunLzh({"t", archive});
            EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
            const RunResult listed = RunLzh({"l", archive});
            EXPECT_NE(listed.out.find(std::string("-") + method + "-"), std::string::npos)
                << listed.out;
            const std::string out = work / name;
            const RunResult extracted = RunLzh({"x", archive, "-C", out});
            ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
            for (const auto& [file, bytes] : inputs) {
                EXPECT_TRUE(ReadFile(out + "/" + file) == bytes) << file;
            }
        }
    }
}

// Full paths as Mac and other LHA tools store them: extracted inside the destination, one
// line saying the prefix was removed.
TEST_F(ForeignWriters, StoredFullPathsAreExtractedInside) {
    const std::string archive =
        Archive({File(1, "/Users/me/Desktop/notes.txt", "notes"), File(1, "/Users/me/b.txt", "b"),
                 File(2, "sub/../ok.txt", "ok")});
    const RunResult extracted = RunLzh({"x", archive, "-C", work / "out"});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    EXPECT_EQ(ReadFile(work / "out/Users/me/Desktop/notes.txt"), "notes");
    EXPECT_EQ(ReadFile(work / "out/Users/me/b.txt"), "b");
    EXPECT_EQ(ReadFile(work / "out/ok.txt"), "ok");
    EXPECT_EQ(extracted.err, "lzh: " + archive + ": removing leading '/' from member names\n");
}

}  // namespace
