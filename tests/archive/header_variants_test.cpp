// Headers as real writers other than LHA for Unix make them: level 3 (LHA for OS/2, jLHA),
// OS-9/68k level-2 sizes two bytes short, Amiga comments after a NUL in the name or in
// extended header 0x71, Amiga -lh0- directories. A reader that gets one wrong misplaces the
// data of every later member, or takes the comment for part of the name.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "ReaderHelpers.h"

namespace {

using testarchive::EncodeArchive;
using testarchive::EncodeMember;
using testarchive::MemberSpec;
using testarchive::ReadAll;

MemberSpec File(int level, const std::string& path, const std::string& data) {
    return testarchive::StoredMember(path, data, level);
}

// LHA for OS/2 adds a 0x7F header of OS/2 attributes and times; level 3 sizes are 32 bits.
TEST(Level3Headers, Os2AttributesAreSkippedAndTheTotalSizePlacesTheData) {
    MemberSpec os2 = File(3, "docs/GPL-2.gz", "gzip bytes");
    os2.osId = '2';
    os2.extraExtended = {{0x7F, std::string(16, '\x11')}};
    const std::vector<uint8_t> bytes = EncodeArchive({os2, File(3, "next.txt", "n")});
    ASSERT_EQ(bytes[0], 4);  // the word size, never 0
    const auto result = ReadAll(bytes);
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    EXPECT_EQ(result.members[0].level, 3);
    EXPECT_EQ(result.members[0].osId, '2');
    EXPECT_EQ(result.members[0].path, "docs/GPL-2.gz");
    EXPECT_EQ(result.members[0].packedSize, 10u);
    EXPECT_EQ(result.members[0].headerSize, EncodeMember(os2).size() - os2.data.size());
    EXPECT_EQ(result.members[1].path, "next.txt");
}

// A writer may pad a header after its chain of extended headers: the total size, not the end
// of the chain, says where the data starts.
TEST(Level3Headers, PaddingAfterTheChainIsPartOfTheHeader) {
    MemberSpec layout = File(3, "f", "DATA");
    layout.headerCrc = false;
    std::vector<uint8_t> bytes = EncodeMember(layout);
    const size_t headerSize = bytes.size() - 4;
    bytes.insert(bytes.begin() + static_cast<long>(headerSize), 0xEE);
    testarchive::detail::Set32(bytes, 24, static_cast<uint32_t>(headerSize + 1));
    bytes.push_back(0);
    const auto result = ReadAll(bytes);
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 1u);
    EXPECT_EQ(result.members[0].dataOffset, headerSize + 1);
}

struct Level3Damage {
    const char* name;
    size_t at;       // offset of the 32-bit field (or 16-bit word size) changed
    uint32_t value;  // its new value
    bool wordSize;
    const char* expected;
};

class DamagedLevel3Header : public ::testing::TestWithParam<Level3Damage> {};

TEST_P(DamagedLevel3Header, IsRefusedWithTheReason) {
    MemberSpec layout = File(3, "f", "data");
    layout.headerCrc = false;
    std::vector<uint8_t> bytes = EncodeArchive({layout});
    if (GetParam().wordSize) {
        testarchive::detail::Set16(bytes, GetParam().at, GetParam().value);
    } else {
        testarchive::detail::Set32(bytes, GetParam().at, GetParam().value);
    }
    const auto result = ReadAll(bytes);
    EXPECT_FALSE(result.ended);
    EXPECT_TRUE(result.members.empty());
    EXPECT_NE(result.error.find(GetParam().expected), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedLevel3Header,
    ::testing::Values(Level3Damage{"WordSize2", 0, 2, true, "word size 2"},
                      Level3Damage{"TotalBelowBase", 24, 31, false, "too small"},
                      Level3Damage{"TotalHuge", 24, 0x7FFFFFFF, false, "larger than"},
                      Level3Damage{"TotalPastEnd", 24, 4000, false, "truncated"},
                      Level3Damage{"ChainPastTotal", 28, 0x1000, false, "extended header"}),
    [](const auto& info) { return std::string(info.param.name); });

// OS-9/68k LHa's level-2 size leaves out the two bytes of the size field: with OS id 'K' the
// chain of extended headers shows it. Other OS ids get no such allowance.
struct ShortSizeCase {
    const char* name;
    uint8_t osId;
    bool twoShort;
    bool readable;
};

class Os9LevelTwoSize : public ::testing::TestWithParam<ShortSizeCase> {};

TEST_P(Os9LevelTwoSize, DataStartsWhereTheChainEnds) {
    MemberSpec first = File(2, "gpl-2", "first data");
    first.osId = GetParam().osId;
    first.headerCrc = false;
    first.permissions = 0644;
    first.sizeTwoShort = GetParam().twoShort;
    MemberSpec second = first;
    second.path = "dir/second";
    second.data = "second";
    const auto result = ReadAll(EncodeArchive({first, second}));
    if (!GetParam().readable) {
        EXPECT_FALSE(result.ended);
        EXPECT_TRUE(result.members.empty());
        return;
    }
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    EXPECT_EQ(result.members[0].path, "gpl-2");
    EXPECT_EQ(result.members[0].headerSize, EncodeMember(first).size() - first.data.size());
    EXPECT_EQ(result.members[1].path, "dir/second");
    EXPECT_EQ(result.members[1].packedSize, 6u);
}

INSTANTIATE_TEST_SUITE_P(Writers, Os9LevelTwoSize,
                         ::testing::Values(ShortSizeCase{"Os9ShortSize", 'K', true, true},
                                           ShortSizeCase{"Os9TrueSize", 'K', false, true},
                                           ShortSizeCase{"UnixShortSize", 'U', true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class AmigaNameComment : public ::testing::TestWithParam<int> {};

// Amiga LhA stores "name NUL comment" in the name field of levels 0 and 1.
TEST_P(AmigaNameComment, TheCommentIsNotPartOfTheName) {
    MemberSpec layout = File(GetParam(), "dir/metadata.txt", "text");
    layout.osId = 'A';
    layout.nameComment = "This is a comment on the file.";
    const auto result = ReadAll(EncodeArchive({layout, File(GetParam(), "after", "x")}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    EXPECT_EQ(result.members[0].path, "dir/metadata.txt");
    EXPECT_EQ(result.members[0].comment, "This is a comment on the file.");
    EXPECT_EQ(result.members[0].packedSize, 4u);
    EXPECT_EQ(result.members[1].path, "after");
    EXPECT_EQ(result.members[1].comment, "");
}

INSTANTIATE_TEST_SUITE_P(Levels, AmigaNameComment, ::testing::Values(0, 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(ExtendedHeaderComments, AmigaAndGenericCommentsAreKept) {
    for (uint8_t type : {uint8_t{0x71}, uint8_t{0x3F}}) {
        for (int level : {1, 2, 3}) {
            MemberSpec layout = File(level, "f.txt", "x");
            layout.extraExtended = {{type, "a remark"}};
            const auto result = ReadAll(EncodeArchive({layout}));
            ASSERT_TRUE(result.ended) << result.error;
            ASSERT_EQ(result.members.size(), 1u);
            EXPECT_EQ(result.members[0].comment, "a remark") << "type " << int(type)
                                                             << " level " << level;
            EXPECT_EQ(result.members[0].path, "f.txt");
        }
    }
}

// Some Amiga LhA versions store a directory as an empty -lh0- member without a file name.
TEST(AmigaDirectories, EmptyNamelessStoredMembersAreDirectories) {
    for (int level : {1, 2}) {
        MemberSpec directory = File(level, "MainDir/02_EmptyDir/", "");
        directory.osId = 'A';
        MemberSpec unix = directory;  // the same from another OS: an empty file with no name
        unix.osId = 'U';
        const auto result = ReadAll(EncodeArchive({directory, unix}));
        ASSERT_TRUE(result.ended) << result.error;
        ASSERT_EQ(result.members.size(), 2u);
        EXPECT_EQ(result.members[0].kind, archive::MemberKind::Directory) << "level " << level;
        EXPECT_EQ(result.members[0].path, "MainDir/02_EmptyDir");
        EXPECT_EQ(result.members[1].kind, archive::MemberKind::File);
    }
}

}  // namespace
