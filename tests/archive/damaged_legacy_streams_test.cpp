// Damaged -lh1-, -lzs- and -lz5- data: cut short at every length, with flipped bits, or pure
// noise claiming a huge size. The decoders must stop at the end of the packed data, never
// produce more than the member's size, and never pass a damaged member as good: a cut is
// "data ends early", a flip is caught at the latest by the CRC-16.
#include <gtest/gtest.h>

#include <memory>

#include "LegacyDecoding.h"
#include "LegacyInputs.h"
#include "tools/archive/Lh1Decoder.h"
#include "tools/archive/Lz5Decoder.h"
#include "tools/archive/LzsDecoder.h"

namespace {

using testarchive::DecodeBytes;
using testarchive::RunDecoder;

std::vector<uint8_t> ReadFixture(const std::string& method) {
    const std::string path = std::string(LZH_ARCHIVE_FIXTURES) + "/" + method + "-level2.lzh";
    std::string error;
    std::unique_ptr<archive::FileInput> input = archive::FileInput::Open(path, error);
    EXPECT_NE(input, nullptr) << error;
    if (!input) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(input->Size()));
    input->ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

archive::LegacyOutcome Decode(const std::string& method, const std::vector<uint8_t>& packed,
                              uint64_t size, std::string& output) {
    if (method == "lh1") return RunDecoder<archive::Lh1Decoder>(packed, size, output);
    if (method == "lzs") return RunDecoder<archive::LzsDecoder>(packed, size, output);
    return RunDecoder<archive::Lz5Decoder>(packed, size, output);
}

class DamagedLegacyData : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedLegacyData, CutsAtEveryLengthEndEarly) {
    const std::vector<uint8_t> archiveBytes = ReadFixture(GetParam());
    const auto clean = DecodeBytes(archiveBytes);
    ASSERT_TRUE(clean.ended) << clean.error;
    for (const auto& member : clean.members) {
        SCOPED_TRACE(member.header.path);
        const auto begin = archiveBytes.begin() + static_cast<long>(member.header.dataOffset);
        const std::vector<uint8_t> packed(begin,
                                          begin + static_cast<long>(member.header.packedSize));
        for (size_t length = 0; length < packed.size(); ++length) {
            const std::vector<uint8_t> cut(packed.begin(),
                                           packed.begin() + static_cast<long>(length));
            std::string output;
            const auto outcome = Decode(GetParam(), cut, member.header.originalSize, output);
            EXPECT_LE(output.size(), member.header.originalSize);
            if (outcome.ok) {
                // Only a cut that loses nothing but padding may still decode, and then fully.
                EXPECT_TRUE(output == member.output) << "cut at " << length;
            } else {
                EXPECT_NE(outcome.problem.find("data ends early"), std::string::npos)
                    << outcome.problem;
            }
        }
    }
}

TEST_P(DamagedLegacyData, FlippedBitsNeverPassAsGood) {
    const std::vector<uint8_t> archiveBytes = ReadFixture(GetParam());
    const auto clean = DecodeBytes(archiveBytes);
    ASSERT_TRUE(clean.ended) << clean.error;
    testarchive::FixtureRandom random(2024);
    for (size_t m = 0; m < clean.members.size(); ++m) {
        const auto& member = clean.members[m].header;
        if (member.packedSize == 0) continue;
        for (int trial = 0; trial < 150; ++trial) {
            std::vector<uint8_t> damaged = archiveBytes;
            const size_t at =
                static_cast<size_t>(member.dataOffset + random.Next() % member.packedSize);
            damaged[at] ^= static_cast<uint8_t>(1u << (random.Next() % 8));
            const auto decoded = DecodeBytes(damaged);
            ASSERT_EQ(decoded.members.size(), clean.members.size());
            const auto& result = decoded.members[m];
            EXPECT_LE(result.output.size(), member.originalSize);
            if (result.result.ok) {
                EXPECT_TRUE(result.output == clean.members[m].output)
                    << member.path << ": byte " << at << " damaged, passed with other bytes";
            }
        }
    }
}

// Noise that claims a size of 1 GiB: decoding stops when the 4 KB of it are used up.
TEST_P(DamagedLegacyData, NoiseWithAHugeSizeStopsAtTheEndOfTheData) {
    testarchive::FixtureRandom random(99);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random.Next());
    for (const std::vector<uint8_t>& packed : {noise, std::vector<uint8_t>{}}) {
        std::string output;
        const auto outcome = Decode(GetParam(), packed, uint64_t{1} << 30, output);
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.problem.find("data ends early: " + std::to_string(output.size()) + " of"),
                  std::string::npos)
            << outcome.problem;
        // At most a match of the longest length per bit (-lh1-), far less for the others.
        EXPECT_LE(output.size(), packed.size() * 8 * 60);
    }
}

TEST_P(DamagedLegacyData, ARefusedWriteStopsTheDecoding) {
    const std::vector<uint8_t> archiveBytes = ReadFixture(GetParam());
    archive::MemoryInput input(archiveBytes);
    archive::ArchiveReader reader(input, "t.lzh");
    archive::MemberHeader member;
    std::string error;
    while (reader.Next(member, error) == archive::ArchiveReader::Step::Member &&
           member.originalSize < 4000) {
    }
    ASSERT_GE(member.originalSize, 4000u) << error;
    size_t calls = 0;
    const auto result = archive::DecodeMember(
        input, member, {}, [&calls](const uint8_t*, size_t) { return ++calls < 1; },
        [] { return std::string("disk full"); });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.problem, "disk full");
    EXPECT_EQ(calls, 1u);
}

INSTANTIATE_TEST_SUITE_P(Methods, DamagedLegacyData, ::testing::Values("lh1", "lzs", "lz5"));

}  // namespace
