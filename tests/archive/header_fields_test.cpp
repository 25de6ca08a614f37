// Misread header fields: every level's layout read back field by field from archives built
// by hand, so that an offset or a size taken from the wrong place shows.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "ReaderHelpers.h"

namespace {

using testarchive::EncodeArchive;
using testarchive::MemberSpec;
using testarchive::ReadAll;

// The parameter is the header level. Each test builds its archive at that level and reads it back,
// so one set of expected values has to hold for all four layouts.
class MisreadHeaderFields : public ::testing::TestWithParam<int> {};

TEST_P(MisreadHeaderFields, FileMemberFieldsOfEveryLevel) {
    MemberSpec file;
    file.level = GetParam();
    file.path = "dir/sub/file.txt";
    file.data = "hello, world";
    file.permissions = 0640;
    file.unixTime = 1700000000;  // even seconds: survives the 2-second MS-DOS stamp
    MemberSpec second;
    second.level = GetParam();
    second.path = "next";
    second.data = "x";

    auto result = ReadAll(EncodeArchive({file, second}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    const archive::MemberHeader& m = result.members[0];
    EXPECT_EQ(m.level, GetParam());
    // The spec sets no method, so this is the builder's default. The data is stored as it is,
    // which is why both sizes below are the 12 bytes of the text.
    EXPECT_EQ(m.method, "-lh0-");
    EXPECT_EQ(m.path, "dir/sub/file.txt");
    EXPECT_EQ(m.kind, archive::MemberKind::File);
    EXPECT_EQ(m.packedSize, 12u);
    EXPECT_EQ(m.originalSize, 12u);
    EXPECT_EQ(m.crc, archive::Crc16::Of(reinterpret_cast<const uint8_t*>("hello, world"), 12));
    EXPECT_EQ(m.modificationTime, 1700000000);
    EXPECT_EQ(m.osId, 'U');
    EXPECT_TRUE(m.hasPermissions);
    EXPECT_EQ(m.permissions, 0640);
    EXPECT_EQ(m.userId, 1000);
    EXPECT_EQ(m.groupId, 1000);
    // The data offset is where the second member's header starts minus the data.
    EXPECT_EQ(m.dataOffset + m.packedSize, result.members[1].headerOffset);
    EXPECT_EQ(result.members[1].path, "next");
    EXPECT_EQ(result.members[1].packedSize, 1u);
}

TEST_P(MisreadHeaderFields, DirectoriesAndLinks) {
    MemberSpec directory;
    directory.level = GetParam();
    directory.method = "-lhd-";
    // The trailing slash is not part of the path read back: "a/b/" must come out as "a/b".
    directory.path = "a/b/";
    MemberSpec link;
    link.level = GetParam();
    // Links share the method -lhd- with directories, so the method alone cannot tell the two kinds
    // apart.
    link.method = "-lhd-";
    link.path = "a/link";
    link.linkTarget = "../b/target.txt";

    auto result = ReadAll(EncodeArchive({directory, link}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    EXPECT_EQ(result.members[0].kind, archive::MemberKind::Directory);
    EXPECT_EQ(result.members[0].path, "a/b");
    EXPECT_EQ(result.members[1].kind, archive::MemberKind::Symlink);
    EXPECT_EQ(result.members[1].path, "a/link");
    EXPECT_EQ(result.members[1].linkTarget, "../b/target.txt");
}

// Separate from the suite above because its parameters leave out level 0, whose layout has no
// chain of extended headers.
class MisreadExtendedHeaders : public ::testing::TestWithParam<int> {};

TEST_P(MisreadExtendedHeaders, UnknownTypesAreSkippedBySize) {
    MemberSpec file;
    file.level = GetParam();
    file.path = "d/f";
    file.data = "data";
    // Payloads of 9, 24 and 0 bytes. The empty one still takes up its type and size fields, so the
    // walk must step over those too. One wrong step would lose the data or the second member.
    file.extraExtended = {{0x3F, "a comment"}, {0x41, std::string(24, '\x7f')}, {0x7E, ""}};
    auto result = ReadAll(EncodeArchive({file, file}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    EXPECT_EQ(result.members[0].path, "d/f");
    // At level 1 the size field of the base header counts the extended headers as well as the
    // data, so 4 is right only once they have been subtracted.
    EXPECT_EQ(result.members[0].packedSize, 4u);
}

TEST_P(MisreadExtendedHeaders, SixtyFourBitSizesOverrideTheBaseFields) {
    MemberSpec file;
    file.level = GetParam();
    file.path = "big";
    file.data = "abc";
    // Needs more than 32 bits: a reader that kept only the low half would report 0x23456789.
    // Nothing is decoded here, so the claim need not match the 3 bytes of data.
    file.originalSize = 0x123456789ull;
    file.largeSizes = true;
    auto result = ReadAll(EncodeArchive({file}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 1u);
    EXPECT_EQ(result.members[0].originalSize, 0x123456789ull);
    EXPECT_EQ(result.members[0].packedSize, 3u);
}

// The TEST_P of this suite that follows further down runs at these levels too, since googletest
// combines tests and parameters at start-up.
INSTANTIATE_TEST_SUITE_P(Levels, MisreadHeaderFields, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });
INSTANTIATE_TEST_SUITE_P(Levels, MisreadExtendedHeaders, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST_P(MisreadHeaderFields, DirectoryWithABarInItsNameIsNoLink) {
    // The permission field's file type says directory: the '|' is part of the name.
    MemberSpec directory;
    directory.level = GetParam();
    directory.method = "-lhd-";
    directory.path = "odd|name";
    directory.permissions = 0040755;
    MemberSpec link = directory;
    // Only the mode differs from the directory above. Its type bits, 0120000 instead of 0040000,
    // make the reader split "odd|name" at the bar into path and target.
    link.permissions = 0120777;
    auto result = ReadAll(EncodeArchive({directory, link}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 2u);
    EXPECT_EQ(result.members[0].kind, archive::MemberKind::Directory);
    EXPECT_EQ(result.members[0].path, "odd|name");
    EXPECT_TRUE(result.members[0].linkTarget.empty());
    EXPECT_EQ(result.members[1].kind, archive::MemberKind::Symlink);
    EXPECT_EQ(result.members[1].path, "odd");
    EXPECT_EQ(result.members[1].linkTarget, "name");
}

TEST(MisreadHeaderFieldsOfLevel0, BackslashSeparatorsBecomeSlashes) {
    MemberSpec file;
    file.level = 0;
    file.path = "dos/dir/file";
    file.backslashes = true;
    file.osId = 0;
    auto result = ReadAll(EncodeArchive({file}));
    ASSERT_TRUE(result.ended) << result.error;
    ASSERT_EQ(result.members.size(), 1u);
    EXPECT_EQ(result.members[0].path, "dos/dir/file");
    // Tells a member without a stored mode from one whose mode is 0.
    EXPECT_FALSE(result.members[0].hasPermissions);
}

TEST(MisreadHeaderFieldsOfLevel2, PaddingByteWhenTheHeaderSizeEndsInZero) {
    // A name length that makes the header exactly 256 bytes before padding.
    MemberSpec file;
    file.level = 2;
    file.headerCrc = true;
    file.osId = 'U';
    // Tries lengths until one fits, so the test does not depend on how many bytes the other fields
    // take.
    for (size_t length = 150; length < 260; ++length) {
        file.path = std::string(length, 'n');
        std::vector<uint8_t> bytes = testarchive::EncodeMember(file);
        // The size is stored low byte first: 1 + 1 * 256 = 257. Unpadded, 256 would begin with a
        // zero byte, which reads as the end of the archive.
        if (bytes[0] != 1 || bytes[1] != 1) continue;  // look for a padded 257-byte header
        auto result = ReadAll(EncodeArchive({file, file}));
        ASSERT_TRUE(result.ended) << result.error;
        ASSERT_EQ(result.members.size(), 2u);
        // The second header is found only if the padding byte was counted as part of the first.
        EXPECT_EQ(result.members[1].path, file.path);
        return;
    }
    // Keeps the test from passing without having checked a padded header.
    FAIL() << "no name length gave a padded header";
}

TEST(ArchiveEnd, EmptyArchiveAndMissingEndMark) {
    // A lone zero byte is the end mark, so this is a complete archive without members.
    auto empty = ReadAll({0});
    EXPECT_TRUE(empty.ended) << empty.error;
    EXPECT_TRUE(empty.members.empty());

    MemberSpec file;
    file.path = "f";
    file.data = "z";
    // Written without the end mark: running out of bytes right after a whole member also counts as
    // a proper end.
    auto unterminated = ReadAll(EncodeArchive({file}, false));
    EXPECT_TRUE(unterminated.ended) << unterminated.error;
    EXPECT_EQ(unterminated.members.size(), 1u);
}

TEST(ArchiveEnd, EmptyFileIsNotAnArchive) {
    // With no bytes at all there is neither an end mark nor a member before the end, so this must
    // be an error.
    auto result = ReadAll({}, "empty.lzh");
    EXPECT_FALSE(result.ended);
    EXPECT_NE(result.error.find("empty.lzh"), std::string::npos) << result.error;
}

}  // namespace
