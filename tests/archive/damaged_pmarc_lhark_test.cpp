// Damaged PMarc and LHARK archives: the real samples cut at every length and with every single
// bit flipped. The reader and the -pm1-, -pm2- and -lk7- decoders must stop at the end of the
// data, never produce more than the member's size, and never pass a damaged member as good: a
// cut fails as "data ends early" (or decodes whole when only unused bits were lost), a flip
// fails at the latest on the CRC-16 unless it changed no decoded byte.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "LegacyDecoding.h"
#include "LegacyInputs.h"
#include "PmarcLharkSamples.h"
#include "tools/archive/Crc16.h"
#include "tools/archive/Lk7Decoder.h"
#include "tools/archive/Pm1Decoder.h"
#include "tools/archive/Pm2Decoder.h"

namespace {

using testarchive::PmarcLharkSample;

archive::LegacyOutcome Decode(const std::string& method, const std::vector<uint8_t>& packed,
                              uint64_t size, std::string& output) {
    if (method == "-pm1-") return testarchive::RunDecoder<archive::Pm1Decoder>(packed, size, output);
    if (method == "-pm2-") return testarchive::RunDecoder<archive::Pm2Decoder>(packed, size, output);
    return testarchive::RunDecoder<archive::Lk7Decoder>(packed, size, output);
}

struct Clean {
    std::vector<uint8_t> archive;
    archive::MemberHeader header;
    std::string output;
};

Clean DecodeClean(const PmarcLharkSample& sample) {
    Clean clean;
    clean.archive = testarchive::ReadSample(sample.file);
    const auto decoded = testarchive::DecodeBytes(clean.archive);
    EXPECT_TRUE(decoded.ended) << decoded.error;
    EXPECT_EQ(decoded.members.size(), 1u);
    if (decoded.members.size() != 1) return clean;
    EXPECT_TRUE(decoded.members[0].result.ok) << decoded.members[0].result.problem;
    clean.header = decoded.members[0].header;
    clean.output = decoded.members[0].output;
    return clean;
}

class CutSamples : public ::testing::TestWithParam<PmarcLharkSample> {};

TEST_P(CutSamples, EveryCutOfThePackedDataEndsEarly) {
    const Clean clean = DecodeClean(GetParam());
    ASSERT_FALSE(clean.output.empty());
    const auto begin = clean.archive.begin() + static_cast<long>(clean.header.dataOffset);
    for (size_t length = 0; length < clean.header.packedSize; ++length) {
        const std::vector<uint8_t> cut(begin, begin + static_cast<long>(length));
        std::string output;
        const auto outcome = Decode(clean.header.method, cut, clean.header.originalSize, output);
        ASSERT_LE(output.size(), clean.header.originalSize);
        if (outcome.ok) {
            // Only a cut that loses nothing but unused bits may decode, and then fully.
            ASSERT_TRUE(output == clean.output) << "cut at " << length;
        } else {
            ASSERT_NE(outcome.problem.find("data ends early"), std::string::npos)
                << "cut at " << length << ": " << outcome.problem;
            // What was decoded before the data ended is what the whole data gives there.
            ASSERT_TRUE(clean.output.compare(0, output.size(), output) == 0) << "cut at " << length;
        }
    }
}

// The archive cut anywhere, header included: the reader or the member fails, with a message.
TEST_P(CutSamples, EveryCutOfTheArchiveFails) {
    const Clean clean = DecodeClean(GetParam());
    // PMarc pads its archives with 0x1A after the end mark: cuts there lose nothing.
    const size_t end = static_cast<size_t>(clean.header.dataOffset + clean.header.packedSize);
    for (size_t length = 0; length < end; ++length) {
        const std::vector<uint8_t> cut(clean.archive.begin(),
                                       clean.archive.begin() + static_cast<long>(length));
        const auto decoded = testarchive::DecodeBytes(cut);
        const bool memberFailed = !decoded.members.empty() && !decoded.members[0].result.ok &&
                                  !decoded.members[0].result.problem.empty();
        const bool readerFailed = !decoded.ended && !decoded.error.empty();
        // An empty file is an empty archive; every other cut must be reported.
        if (length == 0) continue;
        ASSERT_TRUE(memberFailed || readerFailed) << "cut at " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, CutSamples, ::testing::ValuesIn(testarchive::PmarcLharkSamples()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Every bit of the archive flipped, in slices so that the runs share the cores.
constexpr int kSlices = 4;

// The flips whose damaged data decodes, to other bytes, with the stored CRC-16: collisions
// that no reader can see (lhasa tests the -pm1- and -pm2- ones as good too). Any other flip
// that passes is a decoder fault; one of these that fails is a changed refusal rule.
struct Collision {
    const char* file;
    size_t byte;
    int bit;
};
constexpr Collision kCollisions[] = {
    {"pmarc124_pm1.pma", 2526, 2}, {"pmarc124_pm1.pma", 6449, 0}, {"pmarc124_pm1.pma", 7987, 1},
    {"pmarc2_pm2.pma", 3808, 0},   {"pmarc2_pm2.pma", 5932, 2},   {"lhark04d_lh7.lzh", 5802, 1},
};

class FlippedSamples : public ::testing::TestWithParam<std::tuple<PmarcLharkSample, int>> {};

TEST_P(FlippedSamples, EveryFlippedBitFailsOrChangesNothing) {
    const auto& [sample, slice] = GetParam();
    const Clean clean = DecodeClean(sample);
    ASSERT_FALSE(clean.output.empty());
    const size_t end = static_cast<size_t>(clean.header.dataOffset + clean.header.packedSize);
    const size_t from = end * static_cast<size_t>(slice) / kSlices;
    const size_t to = end * static_cast<size_t>(slice + 1) / kSlices;
    std::vector<uint8_t> damaged = clean.archive;
    std::vector<std::pair<size_t, int>> passedWithOtherBytes;
    for (size_t at = from; at < to; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            damaged[at] ^= static_cast<uint8_t>(1u << bit);
            const auto decoded = testarchive::DecodeBytes(damaged);
            damaged[at] ^= static_cast<uint8_t>(1u << bit);
            if (decoded.members.empty()) {
                ASSERT_FALSE(decoded.ended) << "byte " << at << " bit " << bit << ": no member";
                ASSERT_FALSE(decoded.error.empty());
                continue;
            }
            const auto& member = decoded.members[0];
            ASSERT_LE(member.output.size(), member.header.originalSize);
            if (member.result.ok) {
                if (!(member.output == clean.output && member.header.path == clean.header.path)) {
                    passedWithOtherBytes.push_back({at, bit});
                }
            } else {
                ASSERT_FALSE(member.result.problem.empty());
            }
        }
    }
    std::vector<std::pair<size_t, int>> expected;
    for (const Collision& known : kCollisions) {
        if (sample.file == std::string(known.file) && known.byte >= from && known.byte < to) {
            expected.push_back({known.byte, known.bit});
        }
    }
    EXPECT_EQ(passedWithOtherBytes, expected)
        << "flipped bits (byte, bit) that decoded to other bytes and still passed";
}

INSTANTIATE_TEST_SUITE_P(
    Samples, FlippedSamples,
    ::testing::Combine(::testing::ValuesIn(testarchive::PmarcLharkSamples()),
                       ::testing::Range(0, kSlices)),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).file;
        return name.substr(0, name.find('.')) + "_part" + std::to_string(std::get<1>(info.param));
    });

// Noise that claims 1 GiB: decoding stops when the 4 KB of it are used up, or refuses it.
TEST(NoiseAsPmarcOrLhark, StopsAtTheEndOfTheData) {
    testarchive::FixtureRandom random(5);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random.Next());
    for (const char* method : {"-pm1-", "-pm2-", "-lk7-"}) {
        for (const std::vector<uint8_t>& packed : {noise, std::vector<uint8_t>{}}) {
            std::string output;
            const auto outcome = Decode(method, packed, uint64_t{1} << 30, output);
            EXPECT_FALSE(outcome.ok) << method;
            EXPECT_FALSE(outcome.problem.empty()) << method;
            // At most the longest copy (-lk7-: 514 bytes) per bit.
            EXPECT_LE(output.size(), packed.size() * 8 * 514) << method;
        }
    }
}

}  // namespace
