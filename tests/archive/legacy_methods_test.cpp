// Misdecoded -lh1-, -lzs- and -lz5- members: archives jLHA made at header levels 0 to 3 must
// give back every byte of their inputs; the short streams of the worked examples must decode
// to their known bytes; the initial codes of the -lh1- adaptive tree must be the documented
// ones. Stored look-alikes are read like -lh0-, other old methods stay unsupported.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveBuilder.h"
#include "LegacyDecoding.h"
#include "LegacyInputs.h"
#include "tools/archive/Lh1AdaptiveCode.h"
#include "tools/archive/Lh1Decoder.h"
#include "tools/archive/Lz5Decoder.h"
#include "tools/archive/LzsDecoder.h"

namespace {

using testarchive::DecodeAll;
using testarchive::RunDecoder;

struct FixtureCase {
    std::string method;
    int level;
};

class JlhaLegacyArchives : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(JlhaLegacyArchives, EveryMemberDecodesToItsInput) {
    const std::string name = GetParam().method + "-level" + std::to_string(GetParam().level);
    const std::string path = std::string(LZH_ARCHIVE_FIXTURES) + "/" + name + ".lzh";
    std::string error;
    std::unique_ptr<archive::FileInput> input = archive::FileInput::Open(path, error);
    ASSERT_NE(input, nullptr) << error;
    const auto decoded = DecodeAll(*input);
    ASSERT_TRUE(decoded.ended) << decoded.error;

    const auto inputs = testarchive::LegacyFixtureInputs();
    ASSERT_EQ(decoded.members.size(), inputs.size());
    for (const auto& member : decoded.members) {
        SCOPED_TRACE(member.header.path);
        EXPECT_EQ(member.header.level, GetParam().level);
        EXPECT_EQ(member.header.method, "-" + GetParam().method + "-");
        ASSERT_TRUE(member.result.ok) << member.result.problem;
        ASSERT_EQ(inputs.count(member.header.path), 1u);
        EXPECT_TRUE(member.output == inputs.at(member.header.path))
            << "decoded bytes differ from the input";
    }
}

std::vector<FixtureCase> AllFixtures() {
    std::vector<FixtureCase> cases;
    for (const char* method : {"lh1", "lzs", "lz5"}) {
        for (int level = 0; level <= 3; ++level) cases.push_back({method, level});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, JlhaLegacyArchives, ::testing::ValuesIn(AllFixtures()),
                         [](const auto& info) {
                             return info.param.method + "_level" + std::to_string(info.param.level);
                         });

// Short streams whose every bit is known: jLHA's, LHarc's and LArc's output for small inputs.
struct KnownStream {
    const char* name;
    const char* method;
    std::vector<uint8_t> packed;
    std::string expected;
};

archive::LegacyOutcome DecodeKnown(const KnownStream& stream, std::string& output) {
    const std::string method = stream.method;
    if (method == "-lh1-") {
        return RunDecoder<archive::Lh1Decoder>(stream.packed, stream.expected.size(), output);
    }
    if (method == "-lzs-") {
        return RunDecoder<archive::LzsDecoder>(stream.packed, stream.expected.size(), output);
    }
    return RunDecoder<archive::Lz5Decoder>(stream.packed, stream.expected.size(), output);
}

class KnownStreams : public ::testing::TestWithParam<KnownStream> {};

TEST_P(KnownStreams, DecodeToTheirBytes) {
    std::string output;
    const auto outcome = DecodeKnown(GetParam(), output);
    ASSERT_TRUE(outcome.ok) << outcome.problem;
    EXPECT_EQ(output, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, KnownStreams,
    ::testing::Values(
        // The 9-bit initial code of 'A', then padding.
        KnownStream{"Lh1OneByte", "-lh1-", {0xE6, 0x80}, "A"},
        // 0xFF keeps its initial 8-bit code after the first update moved 0x00.
        KnownStream{"Lh1TwoBytes", "-lh1-", {0xC6, 0x45, 0x80}, std::string("\x00\xff", 2)},
        // A match of 20 at distance 1 reads the spaces of the initial window; then 'G'.
        KnownStream{"Lh1InitialWindow", "-lh1-", {0x9D, 0x00, 0x74, 0xFB},
                    std::string(20, ' ') + "G"},
        KnownStream{"LzsOneByte", "-lzs-", {0xA0, 0x80}, "A"},
        // A copy of 17 from index 2013 (initial spaces), three literal spaces, 'G'.
        KnownStream{"LzsInitialWindow", "-lzs-", {0x7D, 0xDF, 0x90, 0x48, 0x24, 0x14, 0x7A},
                    std::string(20, ' ') + "G"},
        // A copy from index 2031, where the first byte went, overlapping its own output.
        KnownStream{"LzsOverlappingCopy", "-lzs-", {0x86, 0xC2, 0x9F, 0xBD, 0x24},
                    "\r\n\r\n\r\n\r\n"},
        KnownStream{"Lz5OneByte", "-lz5-", {0x01, 0x41}, "A"},
        KnownStream{"Lz5TwoBytes", "-lz5-", {0x03, 0x00, 0xFF}, std::string("\x00\xff", 2)},
        // 18 spaces copied from 4060 in the initial pattern, then 7 literals.
        KnownStream{"Lz5PatternSpaces", "-lz5-",
                    {0xFE, 0xDC, 0xFF, 0x20, 0x20, 0x47, 0x4E, 0x55, 0x20, 0x47},
                    std::string(20, ' ') + "GNU G"}),
    [](const auto& info) { return std::string(info.param.name); });

// The -lz5- initial window must be exact: LArc streams copy from it. Eight copies of 18 bytes
// per flag byte dump it, starting with the 18 zero slots where the output begins.
TEST(Lz5InitialWindow, IsTheDocumentedPattern) {
    std::string window;
    for (int v = 0; v < 256; ++v) window += std::string(13, static_cast<char>(v));
    for (int v = 0; v < 256; ++v) window += static_cast<char>(v);
    for (int v = 255; v >= 0; --v) window += static_cast<char>(v);
    window += std::string(128, '\0') + std::string(110, ' ') + std::string(18, '\0');
    ASSERT_EQ(window.size(), 4096u);
    const std::string expected = window.substr(4078) + window.substr(0, 4078);

    std::vector<uint8_t> packed;
    for (size_t from = 4078, copies = 0; copies < 4096 / 18 + 1; ++copies) {
        if (copies % 8 == 0) packed.push_back(0x00);
        packed.push_back(static_cast<uint8_t>(from & 0xFF));
        packed.push_back(static_cast<uint8_t>(((from >> 8) << 4) | 0x0F));
        from = (from + 18) % 4096;
    }
    std::string output;
    const auto outcome = RunDecoder<archive::Lz5Decoder>(packed, expected.size(), output);
    ASSERT_TRUE(outcome.ok) << outcome.problem;
    EXPECT_TRUE(output == expected);
}

// The initial -lh1- codes: symbols 116..313 have 8-bit codes of value symbol - 116, symbols
// 0..115 9-bit codes of value symbol + 396.
TEST(Lh1AdaptiveCodeState, InitialCodesAndTheFirstUpdate) {
    archive::Lh1AdaptiveCode code;
    for (int symbol = 0; symbol < archive::Lh1AdaptiveCode::kSymbols; ++symbol) {
        uint32_t bits = 0;
        int length = 0;
        code.CodeOf(symbol, bits, length);
        if (symbol >= 116) {
            EXPECT_EQ(length, 8) << symbol;
            EXPECT_EQ(bits, static_cast<uint32_t>(symbol - 116)) << symbol;
        } else {
            EXPECT_EQ(length, 9) << symbol;
            EXPECT_EQ(bits, static_cast<uint32_t>(symbol + 396)) << symbol;
        }
    }
    // The first update swaps the symbol's leaf with slot 313's (the highest of frequency 1):
    // it takes the code 11000101, symbol 313 takes its old code, nothing else changes.
    code.Update(0x41);
    uint32_t bits = 0;
    int length = 0;
    code.CodeOf(0x41, bits, length);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(bits, 0xC5u);
    code.CodeOf(313, bits, length);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(bits, 0x41u + 396);
    code.CodeOf(0x20, bits, length);
    EXPECT_EQ(bits, 0x20u + 396);
}

// Members of another shape through the whole archive layer: stored look-alikes, empty members
// of the three methods (no data read at all), and the methods that stay unsupported.
TEST(LegacyMembers, StoredLookAlikesEmptyMembersAndUnsupportedMethods) {
    using testarchive::MemberSpec;
    std::vector<MemberSpec> members;
    for (const char* method : {"-lz4-", "-pm0-"}) {
        MemberSpec stored;
        stored.method = method;
        stored.path = std::string("stored") + method;
        stored.data = "stored as it is";
        members.push_back(stored);
    }
    for (const char* method : {"-lh1-", "-lzs-", "-lz5-"}) {
        MemberSpec empty;
        empty.method = method;
        empty.path = std::string("empty") + method;
        members.push_back(empty);
    }
    for (const char* method : {"-lh2-", "-lh3-", "-pm3-", "-lhx-"}) {
        MemberSpec other;
        other.method = method;
        other.path = std::string("other") + method;
        other.data = "whatever";
        members.push_back(other);
    }
    const auto decoded = testarchive::DecodeBytes(testarchive::EncodeArchive(members));
    ASSERT_TRUE(decoded.ended) << decoded.error;
    ASSERT_EQ(decoded.members.size(), members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const auto& member = decoded.members[i];
        SCOPED_TRACE(member.header.path);
        if (i < 5) {
            EXPECT_TRUE(member.result.ok) << member.result.problem;
            EXPECT_EQ(member.output, members[i].data);
        } else {
            EXPECT_FALSE(member.result.ok);
            EXPECT_EQ(member.result.problem, "unsupported method " + members[i].method);
        }
    }
}

}  // namespace
