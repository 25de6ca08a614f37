// Damaged and truncated headers: a flipped bit or a cut anywhere must give an error that names
// the archive, never a member read with wrong fields, and the members before stay readable.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "ReaderHelpers.h"

namespace {

using testarchive::EncodeArchive;
using testarchive::EncodeMember;
using testarchive::MemberSpec;
using testarchive::ReadAll;

std::vector<MemberSpec> TwoMembers(int level) {
    MemberSpec first;
    first.level = level;
    first.path = "dir/first.txt";
    first.data = "first member's data";
    first.permissions = 0644;
    MemberSpec second = first;
    second.path = "second.bin";
    second.data = std::string("\x01\x02\x03", 3);
    return {first, second};
}

bool SameFields(const archive::MemberHeader& a, const archive::MemberHeader& b) {
    return a.method == b.method && a.path == b.path && a.packedSize == b.packedSize &&
           a.originalSize == b.originalSize && a.crc == b.crc &&
           a.modificationTime == b.modificationTime && a.permissions == b.permissions &&
           a.dataOffset == b.dataOffset && a.kind == b.kind;
}

struct FlipCase {
    int level;
    bool wholeHeaderChecked;  // level 1: the checksum covers only the base part
};

class DamagedHeaderBits : public ::testing::TestWithParam<FlipCase> {};

// Every single-bit flip inside the checked part of the first header is caught.
TEST_P(DamagedHeaderBits, EveryFlipInTheCheckedPartIsAnError) {
    const auto members = TwoMembers(GetParam().level);
    const std::vector<uint8_t> clean = EncodeArchive(members);
    const auto reference = ReadAll(clean);
    ASSERT_TRUE(reference.ended) << reference.error;
    ASSERT_EQ(reference.members.size(), 2u);

    const size_t headerSize = static_cast<size_t>(reference.members[0].headerSize);
    const size_t checked = GetParam().wholeHeaderChecked ? headerSize : clean[0] + 2u;
    for (size_t at = 0; at < checked; ++at) {
        // The type byte of the extended header that carries the header CRC: changed, the
        // header simply has no CRC, which writers may omit.
        if ((GetParam().level == 2 && at == 26) || (GetParam().level == 3 && at == 32)) continue;
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> damaged = clean;
            damaged[at] ^= static_cast<uint8_t>(1u << bit);
            const auto result = ReadAll(damaged, "damaged.lzh");
            // Either the reading stops at the damaged header, or it is reported as a damaged
            // first member and the reading goes on after it; never is it read as a member.
            const bool stopped = !result.ended;
            EXPECT_TRUE(stopped || !result.leadingDamage.empty())
                << "byte " << at << " bit " << bit << " not noticed";
            for (const auto& member : result.members) {
                EXPECT_NE(member.headerOffset, 0u) << "byte " << at << " bit " << bit;
            }
            const std::string& message = stopped ? result.error : result.leadingDamage;
            EXPECT_NE(message.find("damaged.lzh: member 1"), std::string::npos) << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DamagedHeaderBits,
                         ::testing::Values(FlipCase{0, true}, FlipCase{1, false},
                                           FlipCase{2, true}, FlipCase{3, true}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Flips in the unchecked extended headers of level 1 may go unnoticed, but never make the
// reader misplace the data or run past the archive.
TEST(DamagedHeaderBitsOfLevel1, FlipsInExtendedHeadersNeverMisplaceData) {
    const auto members = TwoMembers(1);
    const std::vector<uint8_t> clean = EncodeArchive(members);
    const auto reference = ReadAll(clean);
    ASSERT_EQ(reference.members.size(), 2u);
    for (size_t at = clean[0] + 2u; at < reference.members[0].headerSize; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> damaged = clean;
            damaged[at] ^= static_cast<uint8_t>(1u << bit);
            const auto result = ReadAll(damaged);
            if (!result.ended) continue;
            for (const auto& member : result.members) {
                EXPECT_LE(member.dataOffset + member.packedSize, clean.size());
            }
        }
    }
}

class TruncatedArchive : public ::testing::TestWithParam<int> {};

// A cut at every length: an error naming the member, except at a member boundary; the
// members wholly before the cut are read with their true fields.
TEST_P(TruncatedArchive, CutAnywhere) {
    const std::vector<uint8_t> clean = EncodeArchive(TwoMembers(GetParam()));
    const auto reference = ReadAll(clean);
    ASSERT_EQ(reference.members.size(), 2u);
    const uint64_t firstEnd = reference.members[0].dataOffset + reference.members[0].packedSize;
    const uint64_t secondEnd = reference.members[1].dataOffset + reference.members[1].packedSize;

    for (size_t length = 1; length < clean.size(); ++length) {
        std::vector<uint8_t> cut(clean.begin(), clean.begin() + static_cast<long>(length));
        const auto result = ReadAll(cut, "cut.lzh");
        const size_t whole = length >= secondEnd ? 2 : length >= firstEnd ? 1 : 0;
        ASSERT_EQ(result.members.size(), whole) << "cut at " << length;
        for (size_t i = 0; i < whole; ++i) {
            EXPECT_TRUE(SameFields(result.members[i], reference.members[i])) << "cut at " << length;
        }
        const bool atBoundary = length == firstEnd || length == secondEnd;
        EXPECT_EQ(result.ended, atBoundary) << "cut at " << length << ": " << result.error;
        if (!atBoundary) {
            EXPECT_NE(result.error.find("cut.lzh: "), std::string::npos) << result.error;
            EXPECT_NE(result.error.find("truncated"), std::string::npos) << result.error;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, TruncatedArchive, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(DamagedHeaderMessages, NameTheMemberAndTheFault) {
    auto members = TwoMembers(2);
    std::vector<uint8_t> bytes = EncodeArchive(members);
    const size_t secondHeader = EncodeMember(members[0]).size();
    bytes[secondHeader + 15] ^= 0x10;  // the second member's time stamp
    const auto result = ReadAll(bytes, "a.lzh");
    ASSERT_EQ(result.members.size(), 1u);
    EXPECT_FALSE(result.ended);
    EXPECT_NE(result.error.find("a.lzh: member 2"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("after dir/first.txt"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("header CRC mismatch"), std::string::npos) << result.error;
}

// Corrupt extended-header chains with a correct header CRC: the structure itself is wrong.
TEST(DamagedExtendedChain, SizesThatCannotBeRight) {
    struct Case {
        const char* label;
        uint16_t firstSize;
    };
    for (const Case& c : {Case{"size 1", 1}, Case{"size 2", 2}, Case{"past the header", 0x4000}}) {
        MemberSpec layout;
        layout.path = "f";
        layout.headerCrc = false;
        std::vector<uint8_t> bytes = EncodeMember(layout);
        bytes[24] = static_cast<uint8_t>(c.firstSize);
        bytes[25] = static_cast<uint8_t>(c.firstSize >> 8);
        bytes.push_back(0);
        const auto result = ReadAll(bytes);
        EXPECT_FALSE(result.ended) << c.label;
        EXPECT_NE(result.error.find("extended header"), std::string::npos) << c.label << ": "
                                                                          << result.error;
    }
}

// A level-1 chain of extended headers can grow with the file; the reader stops at a limit
// rather than holding a crafted archive's whole chain in memory.
TEST(DamagedExtendedChain, OversizedLevel1ChainIsRefused) {
    MemberSpec layout;
    layout.level = 1;
    layout.path = "f";
    layout.data = "d";
    for (int i = 0; i < 40; ++i) layout.extraExtended.push_back({0x3F, std::string(60000, 'c')});
    const auto result = ReadAll(EncodeArchive({layout}));
    EXPECT_FALSE(result.ended);
    EXPECT_NE(result.error.find("extended headers larger than"), std::string::npos) << result.error;

    layout.extraExtended.resize(4);  // 240 KB of comments: large, but read
    const auto accepted = ReadAll(EncodeArchive({layout}));
    EXPECT_TRUE(accepted.ended) << accepted.error;
}

TEST(DamagedHeaderLevel, UnknownLevelIsAnErrorNotAGuess) {
    MemberSpec layout;
    layout.path = "f";
    std::vector<uint8_t> bytes = EncodeArchive({layout});
    bytes[20] = 4;
    const auto result = ReadAll(bytes);
    EXPECT_FALSE(result.ended);
    EXPECT_NE(result.error.find("header level 4"), std::string::npos) << result.error;
}

}  // namespace
