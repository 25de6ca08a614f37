// Damaged peer-made archives through the real binary: cut short, bits flipped in headers and in
// compressed data. Each gives a clear error or a CRC failure naming the archive, never a crash,
// a hang, a success with wrong data, or a half-written file under a member's name.
#include <gtest/gtest.h>

#include <filesystem>

#include "Process.h"
#include "Workspace.h"
#include "tools/archive/ArchiveReader.h"

namespace {

using namespace clitest;

struct Layout {
    std::vector<archive::MemberHeader> members;
};

Layout ReadLayout(const std::string& path) {
    std::string error;
    auto input = archive::FileInput::Open(path, error);
    Layout layout;
    if (!input) {
        ADD_FAILURE() << error;
        return layout;
    }
    archive::ArchiveReader reader(*input, path);
    archive::MemberHeader member;
    while (reader.Next(member, error) == archive::ArchiveReader::Step::Member) {
        layout.members.push_back(member);
    }
    return layout;
}

class DamagedArchives : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        source = work / "source";
        WriteFile(source + "/first.txt", ReadFile(std::string(LZH_CORPUS_DIR) + "/alice29.txt"));
        std::string second;
        for (int i = 0; i < 4000; ++i) second += "second file, line " + std::to_string(i) + "\n";
        WriteFile(source + "/second.txt", second);
        archive = work / "good.lzh";
        ASSERT_TRUE(MakeJlhaArchive(source, archive, GetParam(), 6, {"first.txt", "second.txt"}));
        clean = ReadFile(archive);
        layout = ReadLayout(archive);
        ASSERT_EQ(layout.members.size(), 2u);
    }

    // Runs `lzh t` and `lzh x` on the damaged bytes and checks the outcome is never worse than
    // a reported failure. Returns the exit status of `lzh t`.
    int Check(const std::string& bytes, const std::string& what) {
        const std::string damaged = work / "damaged.lzh";
        WriteFile(damaged, bytes);
        RunResult tested = RunLzh({"t", damaged});
        EXPECT_TRUE(tested.Exited(0) || tested.Exited(1)) << what << ": " << tested.Describe();
        if (tested.Exited(1)) {
            EXPECT_NE(tested.err.find("damaged.lzh: "), std::string::npos)
                << what << ": " << tested.Describe();
        }

        const std::string out = work / "out";
        std::filesystem::remove_all(out);
        RunResult extracted = RunLzh({"x", damaged, "-C", out});
        EXPECT_TRUE(extracted.Exited(0) || extracted.Exited(1)) << what << ": " << extracted.Describe();
        EXPECT_EQ(tested.exitCode, extracted.exitCode) << what << ": t and x disagree";
        // Whatever was extracted is the true content; nothing else is left behind.
        for (const std::string& entry : ListTree(out)) {
            EXPECT_TRUE(entry == "first.txt" || entry == "second.txt") << what << ": left " << entry;
            if (Exists(source + "/" + entry)) {
                EXPECT_TRUE(ReadFile(out + "/" + entry) == ReadFile(source + "/" + entry))
                    << what << ": " << entry << " extracted with wrong content";
            }
        }
        return tested.exitCode;
    }

    TempDir work;
    std::string source;
    std::string archive;
    std::string clean;
    Layout layout;
};

TEST_P(DamagedArchives, CutShort) {
    const auto& first = layout.members[0];
    const auto& second = layout.members[1];
    const uint64_t cuts[] = {1,
                             first.headerSize / 2,
                             first.dataOffset + 1,
                             first.dataOffset + first.packedSize / 2,
                             first.dataOffset + first.packedSize - 1,
                             second.headerOffset + 5,
                             second.dataOffset + second.packedSize / 3,
                             clean.size() - 2};
    for (uint64_t cut : cuts) {
        const std::string what = "cut at " + std::to_string(cut);
        EXPECT_EQ(Check(clean.substr(0, cut), what), 1) << what;
    }
    // The member before the cut is still extracted.
    const std::string damaged = work / "cut.lzh";
    WriteFile(damaged, clean.substr(0, second.dataOffset + 10));
    RunResult extracted = RunLzh({"x", damaged, "-C", work / "partial"});
    EXPECT_TRUE(extracted.Exited(1)) << extracted.Describe();
    EXPECT_NE(extracted.err.find("cut.lzh: second.txt: truncated"), std::string::npos)
        << extracted.err;
    EXPECT_EQ(ListTree(work / "partial"), std::vector<std::string>{"first.txt"});
    EXPECT_TRUE(ReadFile(work / "partial/first.txt") == ReadFile(source + "/first.txt"));
}

TEST_P(DamagedArchives, FlippedHeaderBits) {
    const auto& first = layout.members[0];
    const size_t checked = GetParam() == 1 ? static_cast<uint8_t>(clean[0]) + 2u : first.headerSize;
    for (size_t at = 0; at < first.headerSize; at += 1) {
        std::string damaged = clean;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
        const std::string what = "header byte " + std::to_string(at);
        const int status = Check(damaged, what);
        // The checked part of a header is covered by its checksum or CRC; the type byte of the
        // extended header holding a level-2 CRC is the one byte it cannot protect.
        if (at < checked && !(GetParam() == 2 && at == 26)) {
            EXPECT_EQ(status, 1) << what;
        }
    }
}

TEST_P(DamagedArchives, FlippedDataBits) {
    for (const auto& member : layout.members) {
        for (int step = 1; step < 10; ++step) {
            const uint64_t at = member.dataOffset + member.packedSize * step / 10;
            std::string damaged = clean;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (step % 8)));
            const std::string what = member.path + " data byte " + std::to_string(at);
            EXPECT_EQ(Check(damaged, what), 1) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DamagedArchives, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
