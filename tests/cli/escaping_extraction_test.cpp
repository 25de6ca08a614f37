// Members that try to write outside the destination: absolute names and drive letters (put
// inside it), "..", links whose target leaves it (made, never written through), and writes
// through links (from the archive or already on disk). Nothing appears outside, each refusal
// has a message, and the other members go on.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;
using testarchive::MemberSpec;

MemberSpec File(int level, const std::string& path, const std::string& data) {
    return testarchive::StoredMember(path, data, level);
}

MemberSpec Link(int level, const std::string& path, const std::string& target) {
    MemberSpec layout;
    layout.level = level;
    layout.method = "-lhd-";
    layout.path = path;
    layout.linkTarget = target;
    return layout;
}

class EscapingMembers : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::filesystem::create_directories(outside());
        std::filesystem::create_directories(dest());
    }
    std::string outside() const { return work / "outside"; }
    std::string dest() const { return work / "dest"; }

    RunResult Extract(const std::vector<MemberSpec>& members, std::vector<std::string> extra = {}) {
        const std::string archive = work / "evil.lzh";
        WriteFile(archive, testarchive::EncodeArchive(members));
        std::vector<std::string> args = {"x", archive, "-C", dest()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunLzh(args);
    }

    void ExpectNothingOutside() const {
        EXPECT_TRUE(ListTree(outside()).empty()) << "written outside the destination";
        std::vector<std::string> top;
        for (const auto& entry : std::filesystem::directory_iterator(work.Path())) {
            top.push_back(entry.path().filename().string());
        }
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"dest", "evil.lzh", "outside"}));
    }

    TempDir work;
};

// Absolute names and drives go below the destination with the prefix removed (said once per
// prefix, as tar does); a ".." that stays inside is resolved, one that climbs is refused.
TEST_P(EscapingMembers, AbsoluteNamesGoInsideAndClimbingNamesAreRefused) {
    const int level = GetParam();
    const RunResult result = Extract({
        File(level, outside() + "/absolute.txt", "abs"),
        File(level, "/second.txt", "second"),
        File(level, "../outside/parent.txt", "up"),
        File(level, "inner/../../outside/climb.txt", "climb"),
        File(level, "C:drive.txt", "drive"),
        File(level, "sub/../resolved.txt", "resolved"),
        File(level, "good.txt", "still extracted"),
    });
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    ExpectNothingOutside();
    EXPECT_EQ(ReadFile(dest() + outside() + "/absolute.txt"), "abs");
    EXPECT_EQ(ReadFile(dest() + "/second.txt"), "second");
    EXPECT_EQ(ReadFile(dest() + "/drive.txt"), "drive");
    EXPECT_EQ(ReadFile(dest() + "/resolved.txt"), "resolved");
    EXPECT_EQ(ReadFile(dest() + "/good.txt"), "still extracted");
    EXPECT_EQ(Occurrences(result.err, "evil.lzh: removing leading '/' from member names"), 1u)
        << result.err;
    EXPECT_EQ(Occurrences(result.err, "removing leading 'C:' from member names"), 1u)
        << result.err;
    EXPECT_NE(result.err.find("evil.lzh: ../outside/parent.txt: refused: \"..\" in the name "
                              "leads outside the destination"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("inner/../../outside/climb.txt: refused"), std::string::npos)
        << result.err;
}

// Links are made with their targets as stored, absolute or climbing ones included, with one
// line each for those that lead outside; nothing is ever written through them.
TEST_P(EscapingMembers, LinksAreMadeAsStoredAndNeverWrittenThrough) {
    const int level = GetParam();
    const RunResult result = Extract({
        Link(level, "abslink", outside()),
        Link(level, "sub/uplink", "../../outside"),
        File(level, "abslink/through.txt", "through the absolute link"),
        File(level, "sub/uplink/through.txt", "through the climbing link"),
        File(level, "good.txt", "still extracted"),
        Link(level, "sub/fine", "../good.txt"),
    });
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    ExpectNothingOutside();
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(dest() + "/abslink", ec).string(), outside());
    EXPECT_EQ(std::filesystem::read_symlink(dest() + "/sub/uplink", ec).string(), "../../outside");
    EXPECT_EQ(std::filesystem::read_symlink(dest() + "/sub/fine", ec).string(), "../good.txt");
    EXPECT_EQ(ReadFile(dest() + "/good.txt"), "still extracted");
    EXPECT_NE(result.err.find("evil.lzh: abslink -> " + outside() +
                              ": link target leaves the destination (absolute path); made as "
                              "stored"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("evil.lzh: sub/uplink -> ../../outside: link target leaves the "
                              "destination; made as stored"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Occurrences(result.err, "made as stored"), 2u) << result.err;
    EXPECT_NE(result.err.find("abslink/through.txt: refused: abslink is a symbolic link"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("sub/uplink/through.txt: refused: sub/uplink is a symbolic link"),
              std::string::npos)
        << result.err;
}

TEST_P(EscapingMembers, NoWriteThroughALinkFromTheArchive) {
    const int level = GetParam();
    // A link that stays inside, then a file below it: the file would land wherever the link
    // points, so it is refused, like a file below a link that points out.
    const RunResult result = Extract({
        Link(level, "etc", "real"),
        File(level, "etc/passwd", "through the link"),
        File(level, "real/kept.txt", "real file"),
    });
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("etc/passwd: refused: etc is a symbolic link"), std::string::npos)
        << result.err;
    EXPECT_FALSE(Exists(dest() + "/real/passwd"));
    EXPECT_EQ(ReadFile(dest() + "/real/kept.txt"), "real file");
    ExpectNothingOutside();
}

TEST_P(EscapingMembers, NoWriteThroughALinkAlreadyOnDisk) {
    const int level = GetParam();
    ASSERT_EQ(symlink("../outside", (dest() + "/etc").c_str()), 0);
    ASSERT_EQ(symlink("../outside/victim.txt", (dest() + "/victim.txt").c_str()), 0);
    const std::vector<MemberSpec> members = {File(level, "etc/passwd", "x"),
                                             File(level, "victim.txt", "replaces the link")};

    RunResult result = Extract(members);
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_NE(result.err.find("victim.txt: already exists"), std::string::npos) << result.err;
    ExpectNothingOutside();

    // With -f the link itself is replaced by the file; still nothing written where it pointed.
    result = Extract(members, {"-f"});
    EXPECT_TRUE(result.Exited(1)) << result.Describe();  // etc/passwd stays refused
    ExpectNothingOutside();
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(dest() + "/victim.txt", ec)));
    EXPECT_EQ(ReadFile(dest() + "/victim.txt"), "replaces the link");
}

INSTANTIATE_TEST_SUITE_P(Levels, EscapingMembers, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
