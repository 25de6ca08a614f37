// MacLHA members whose data begins with a MacBinary header: extraction takes the data fork
// (the resource fork when the data fork is empty) while the CRC-16 still covers all of the
// data; anything that does not fit the header exactly, or comes from another OS, is
// extracted whole. A wrong guess either loses a file's bytes or leaves a header in it.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "LegacyDecoding.h"
#include "tools/archive/MacBinary.h"

namespace {

using testarchive::EncodeArchive;
using testarchive::MemberSpec;

// The data of a MacBinary file: header, data fork and resource fork each padded to 128.
std::string MacBinaryData(const std::string& name, const std::string& dataFork,
                          const std::string& resourceFork) {
    std::string header(128, '\0');
    header[1] = static_cast<char>(name.size());
    header.replace(2, name.size(), name);
    header.replace(0x41, 8, "TEXTttxt");  // type and creator, as the Finder keeps them
    auto putLength = [&header](size_t at, size_t length) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(length >> (24 - 8 * i));
    };
    putLength(0x53, dataFork.size());
    putLength(0x57, resourceFork.size());
    auto padded = [](std::string fork) {
        fork.resize((fork.size() + 127) / 128 * 128, '\0');
        return fork;
    };
    return header + padded(dataFork) + padded(resourceFork);
}

struct MacCase {
    const char* name;
    int level;
    uint8_t osId;
    std::string headerName;  // the name inside the MacBinary header
    std::string dataFork;
    std::string resourceFork;
    size_t extraBytes;    // appended to the data, so that the sizes no longer add up
    bool forkExtracted;   // otherwise the whole data
};

class MacLhaData : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacLhaData, TheForkOrTheWholeData) {
    const MacCase& c = GetParam();
    MemberSpec layout;
    layout.level = c.level;
    layout.osId = c.osId;
    layout.path = "Folder/Read Me";
    layout.data = MacBinaryData(c.headerName, c.dataFork, c.resourceFork) +
                  std::string(c.extraBytes, '\0');

    archive::DecodeOptions extract;
    extract.macBinaryFork = true;
    const auto extracted = testarchive::DecodeBytes(EncodeArchive({layout}), extract);
    ASSERT_TRUE(extracted.ended) << extracted.error;
    ASSERT_EQ(extracted.members.size(), 1u);
    const auto& member = extracted.members[0];
    ASSERT_TRUE(member.result.ok) << member.result.problem;
    const std::string fork = c.dataFork.empty() ? c.resourceFork : c.dataFork;
    EXPECT_EQ(member.output, c.forkExtracted ? fork : layout.data);
    EXPECT_EQ(member.result.macBinary.has_value(), c.forkExtracted);

    // Testing and probing see the whole data and the same verdict.
    const auto tested = testarchive::DecodeBytes(EncodeArchive({layout}));
    EXPECT_EQ(tested.members[0].output, layout.data);
    archive::MemoryInput input(EncodeArchive({layout}));
    archive::MemberHeader header = member.header;
    archive::ProbeMacBinary(input, header, {});
    ASSERT_EQ(header.macBinary.has_value(), c.forkExtracted);
    if (c.forkExtracted) {
        EXPECT_EQ(header.macBinary->dataLength, c.dataFork.size());
        EXPECT_EQ(header.macBinary->resourceLength, c.resourceFork.size());
    }
}

const std::string kText = "The data fork of a Macintosh file.\r";
const std::string kResource(300, '\x5A');

INSTANTIATE_TEST_SUITE_P(
    Members, MacLhaData,
    ::testing::Values(MacCase{"DataForkLevel1", 1, 'm', "Read Me", kText, "", 0, true},
                      MacCase{"DataForkLevel2", 2, 'm', "Read Me", kText, kResource, 0, true},
                      MacCase{"ResourceForkOnly", 2, 'm', "Read Me", "", kResource, 0, true},
                      MacCase{"OtherOs", 2, 'U', "Read Me", kText, "", 0, false},
                      MacCase{"Level0HasNoOsId", 0, 'm', "Read Me", kText, "", 0, false},
                      MacCase{"OtherName", 2, 'm', "Read Me too", kText, "", 0, false},
                      MacCase{"SizesDoNotAddUp", 2, 'm', "Read Me", kText, "", 128, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A short member (under a header's 128 bytes) from MacLHA is passed on whole.
TEST(MacLhaShortData, IsExtractedWhole) {
    MemberSpec layout;
    layout.level = 2;
    layout.osId = 'm';
    layout.path = "tiny";
    layout.data = "tiny";
    archive::DecodeOptions extract;
    extract.macBinaryFork = true;
    const auto decoded = testarchive::DecodeBytes(EncodeArchive({layout}), extract);
    ASSERT_EQ(decoded.members.size(), 1u);
    EXPECT_TRUE(decoded.members[0].result.ok) << decoded.members[0].result.problem;
    EXPECT_EQ(decoded.members[0].output, "tiny");
}

// A damaged member is not passed as good because only its fork was written.
TEST(MacLhaDamagedData, TheCrcCoversTheWholeData) {
    MemberSpec layout;
    layout.level = 2;
    layout.osId = 'm';
    layout.path = "Read Me";
    layout.data = MacBinaryData("Read Me", kText, kResource);
    layout.crc = archive::Crc16::Of(reinterpret_cast<const uint8_t*>(layout.data.data()),
                                    layout.data.size());
    layout.data[layout.data.size() - 1] ^= 1;  // in the resource fork, which is not extracted
    archive::DecodeOptions extract;
    extract.macBinaryFork = true;
    const auto decoded = testarchive::DecodeBytes(EncodeArchive({layout}), extract);
    ASSERT_EQ(decoded.members.size(), 1u);
    EXPECT_FALSE(decoded.members[0].result.ok);
    EXPECT_NE(decoded.members[0].result.problem.find("CRC-16 mismatch"), std::string::npos);
}

}  // namespace
