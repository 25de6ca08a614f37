// Junk in front of the first header (self-extractors) is skipped, but a damaged first header is
// damage, not junk: it is reported, so that the member is never lost without a word, and the
// members after it are read.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "ReaderHelpers.h"

namespace {

using testarchive::EncodeArchive;
using testarchive::MemberSpec;

std::vector<uint8_t> Junk(size_t size) {
    std::vector<uint8_t> junk(size);
    uint32_t state = 12345;
    for (uint8_t& byte : junk) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    junk[0] = 'M';
    junk[1] = 'Z';
    // A decoy that has the shape of a method id but no valid header around it.
    const char decoy[] = "xx-lh5-xxxxxxxxxxxxxxxxxxxxxxxx";
    std::copy(decoy, decoy + sizeof decoy - 1, junk.begin() + 40);
    return junk;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class JunkBeforeFirstHeader : public ::testing::TestWithParam<size_t> {};

TEST_P(JunkBeforeFirstHeader, IsSkipped) {
    MemberSpec file;
    file.path = "inside.txt";
    file.data = "payload";
    for (int level : {0, 1, 2}) {
        file.level = level;
        const std::vector<uint8_t> bytes = Concat(Junk(GetParam()), EncodeArchive({file, file}));
        archive::MemoryInput input(bytes);
        archive::ArchiveReader reader(input, "sfx.exe");
        archive::MemberHeader member;
        std::string error;
        ASSERT_EQ(reader.Next(member, error), archive::ArchiveReader::Step::Member)
            << "level " << level << ": " << error;
        EXPECT_EQ(member.path, "inside.txt");
        EXPECT_EQ(member.headerOffset, GetParam());
        EXPECT_EQ(reader.SkippedBeforeFirstHeader(), GetParam());
        ASSERT_EQ(reader.Next(member, error), archive::ArchiveReader::Step::Member) << error;
        EXPECT_EQ(reader.Next(member, error), archive::ArchiveReader::Step::End) << error;
    }
}

// Sizes around the scanner's 64 KB chunks, so a header across a chunk edge is found.
INSTANTIATE_TEST_SUITE_P(Sizes, JunkBeforeFirstHeader,
                         ::testing::Values(100, 65536 - 10, 65536 + 1, 3 * 65536 - 3));

TEST(JunkBeforeFirstHeader, DamagedFirstHeaderIsReportedNotSkippedSilently) {
    MemberSpec file;
    file.path = "first";
    file.data = "1";
    MemberSpec second = file;
    second.path = "second";
    std::vector<uint8_t> bytes = EncodeArchive({file, second});
    bytes[15] ^= 0x01;  // breaks the header CRC of the first member
    const auto result = testarchive::ReadAll(bytes, "broken.lzh");
    EXPECT_NE(result.leadingDamage.find("broken.lzh: member 1 (header at offset 0)"),
              std::string::npos)
        << result.leadingDamage;
    ASSERT_EQ(result.members.size(), 1u);
    EXPECT_EQ(result.members[0].path, "second");
}

TEST(JunkBeforeFirstHeader, DamagedMethodIdOfFirstHeaderIsReportedNotSkippedSilently) {
    MemberSpec file;
    file.level = 0;
    file.path = "first";
    file.data = "1";
    std::vector<uint8_t> bytes = EncodeArchive({file, file});
    bytes[2] = 'x';  // "-lh0-" becomes "xlh0-"
    const auto result = testarchive::ReadAll(bytes);
    EXPECT_FALSE(result.leadingDamage.empty());
    EXPECT_EQ(result.members.size(), 1u);
}

// The stubs of self-extractors, as their first bytes look, with a plain archive behind them.
TEST(JunkBeforeFirstHeader, SelfExtractorStubsAreNotDamage) {
    MemberSpec file;
    file.path = "inside.txt";
    file.data = "payload";
    const std::vector<uint8_t> archive = EncodeArchive({file});
    struct Stub {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> pms = {0x18, 0x79, '-', 'p', 'm', 's', '-', 0x53, 0x08, 0, 0, 0xD7, 0x0D,
                                0x0A};
    const std::string text = "PMsfx Version 2.00 for CP/M";
    pms.insert(pms.end(), text.begin(), text.end());
    pms.resize(2157 - 2, 0x1A);
    std::vector<uint8_t> amiga = {0, 0, 3, 0xF3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0x40};
    amiga.resize(600, 0x4E);
    for (const Stub& stub : {Stub{"x86 jump", Junk(300)}, Stub{"-pms- pseudo-header", pms},
                             Stub{"Amiga hunk header", amiga}}) {
        const auto result = testarchive::ReadAll(Concat(stub.bytes, archive));
        EXPECT_TRUE(result.ended) << stub.label << ": " << result.error;
        EXPECT_TRUE(result.leadingDamage.empty()) << stub.label << ": " << result.leadingDamage;
        ASSERT_EQ(result.members.size(), 1u) << stub.label;
        EXPECT_EQ(result.members[0].headerOffset, stub.bytes.size()) << stub.label;
    }
}

// The text of an Amiga LhASFX stub announces a member of the stub's own (its usage text), ended
// by a 0 byte: that one is passed over, but a member the text is directly followed by, with
// more members after it, is the archive's first, and a lone member is taken when no archive
// follows it.
TEST(JunkBeforeFirstHeader, OnlyTheStubsOwnMemberIsPassedOver) {
    const std::string text = "LhASFX V1.2, self-extracting archive";
    std::vector<uint8_t> stub = {0, 0, 3, 0xF3};
    stub.insert(stub.end(), text.begin(), text.end());
    MemberSpec usage;
    usage.level = 0;
    usage.path = "SFXUsage.txt";
    usage.data = "usage";
    const std::vector<uint8_t> usageArchive = EncodeArchive({usage});  // with its 0 byte
    MemberSpec file;
    file.path = "inside.txt";
    file.data = "payload";
    MemberSpec other = file;
    other.path = "other.txt";
    const std::vector<uint8_t> archive = EncodeArchive({file, other});
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"usage member, then the archive", Concat(Concat(stub, usageArchive), archive),
         {"inside.txt", "other.txt"}},
        {"the archive right after the text", Concat(stub, archive), {"inside.txt", "other.txt"}},
        {"the usage member alone", Concat(stub, usageArchive), {"SFXUsage.txt"}},
    };
    for (const Case& c : cases) {
        const auto result = testarchive::ReadAll(c.bytes);
        EXPECT_TRUE(result.ended) << c.label << ": " << result.error;
        std::vector<std::string> names;
        for (const auto& member : result.members) names.push_back(member.path);
        EXPECT_EQ(names, c.names) << c.label;
    }
}

TEST(JunkBeforeFirstHeader, NoHeaderAtAllIsNotAnArchive) {
    std::vector<uint8_t> text(5000, 'a');
    const auto result = testarchive::ReadAll(text, "notes.txt");
    EXPECT_FALSE(result.ended);
    EXPECT_NE(result.error.find("notes.txt: "), std::string::npos);
    EXPECT_NE(result.error.find("not an LHA archive"), std::string::npos) << result.error;
}

}  // namespace
