// Members worked on by several workers (-j N) must look exactly like the plain loop (-j 1):
// the same lines on standard output, the same messages on standard error in the same order,
// the same exit status and the same files, on archives with good members, damaged members and
// a damaged end.
#include <gtest/gtest.h>

#include <filesystem>

#include "Process.h"
#include "Workspace.h"
#include "tools/archive/ArchiveReader.h"

namespace {

using namespace clitest;

std::vector<archive::MemberHeader> Members(const std::string& path) {
    std::string error;
    std::vector<archive::MemberHeader> members;
    auto input = archive::FileInput::Open(path, error);
    if (!input) {
        ADD_FAILURE() << error;
        return members;
    }
    archive::ArchiveReader reader(*input, path);
    archive::MemberHeader member;
    while (reader.Next(member, error) == archive::ArchiveReader::Step::Member) members.push_back(member);
    return members;
}

class ParallelMembers : public ::testing::Test {
protected:
    void SetUp() override {
        source = work / "source";
        names = MakeSourceTree(source);
        // More members than workers, of very different sizes, so that later members finish
        // before earlier ones.
        for (int i = 0; i < 12; ++i) {
            std::string text;
            for (int line = 0; line < 40 * (12 - i) * (12 - i); ++line) {
                text += "member " + std::to_string(i) + " line " + std::to_string(line * 7 % 1000) + "\n";
            }
            const std::string name = "m" + std::to_string(i) + ".txt";
            WriteFile(source + "/" + name, text);
            names.push_back(name);
        }
        clean = work / "clean.lzh";
        ASSERT_TRUE(MakeJlhaArchive(source, clean, 2, 5, names));
        members = Members(clean);
        ASSERT_GT(members.size(), 16u);

        // Damage in the data of two members, one early and one late, and a copy of that with
        // its end cut off inside the last member's header.
        std::string bytes = ReadFile(clean);
        int damagedCount = 0;
        for (const archive::MemberHeader& member : members) {
            const bool wanted = member.path == "alice29.txt" || member.path == "m3.txt";
            if (!wanted || member.packedSize < 100) continue;
            const uint64_t at = member.dataOffset + member.packedSize / 2;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            ++damagedCount;
        }
        ASSERT_EQ(damagedCount, 2);
        damaged = work / "damaged.lzh";
        WriteFile(damaged, bytes);
        cut = work / "cut.lzh";
        WriteFile(cut, bytes.substr(0, members.back().headerOffset + 10));
    }

    // Runs lzh with args plus -j workers and checks that output, messages and exit status are
    // those of -j 1. Returns the -j 1 result.
    RunResult Compare(const std::vector<std::string>& args, const std::string& what,
                      const std::function<void(const std::string& label)>& before = {}) {
        std::vector<std::string> one = args;
        one.insert(one.begin() + 1, {"-j", "1"});
        if (before) before("j1");
        const RunResult plain = RunLzh(one);
        for (const char* workers : {"2", "3", "8"}) {
            std::vector<std::string> many = args;
            many.insert(many.begin() + 1, {"-j", workers});
            if (before) before(std::string("j") + workers);
            const RunResult parallel = RunLzh(many);
            EXPECT_EQ(parallel.exitCode, plain.exitCode) << what << " -j " << workers << ": " << parallel.Describe();
            EXPECT_EQ(parallel.out, plain.out) << what << " -j " << workers;
            EXPECT_EQ(parallel.err, plain.err) << what << " -j " << workers;
        }
        return plain;
    }

    TempDir work;
    std::string source;
    std::vector<std::string> names;
    std::string clean;
    std::string damaged;
    std::string cut;
    std::vector<archive::MemberHeader> members;
};

TEST_F(ParallelMembers, TestPrintsTheSameAsOneWorker) {
    const RunResult good = Compare({"t", clean}, "clean");
    EXPECT_TRUE(good.Exited(0)) << good.Describe();

    const RunResult bad = Compare({"t", damaged}, "damaged");
    EXPECT_TRUE(bad.Exited(1)) << bad.Describe();
    EXPECT_NE(bad.out.find("FAILED  alice29.txt"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("FAILED  m3.txt"), std::string::npos) << bad.out;
    EXPECT_NE(bad.err.find("2 failed"), std::string::npos) << bad.err;

    const RunResult ended = Compare({"t", cut}, "cut");
    EXPECT_TRUE(ended.Exited(1)) << ended.Describe();
    EXPECT_NE(ended.err.find("3 failed"), std::string::npos) << ended.err;
}

TEST_F(ParallelMembers, AWorkerCountThatIsNotANumberIsAUsageError) {
    for (const char* value : {"0", "x", "-3", "100000"}) {
        const RunResult result = RunLzh({"t", "-j", value, clean});
        EXPECT_TRUE(result.Exited(2)) << value << ": " << result.Describe();
        EXPECT_NE(result.err.find("-j"), std::string::npos) << result.err;
    }
}

}  // namespace
