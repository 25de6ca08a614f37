// The real PMarc and LHARK archives through the real binary: `lzh l` and `v` name the methods
// (-pm1-, -pm2-, -lk7-) and show PMarc's comment; `t`, `x` and `p` give the bytes the listings
// promise (size and CRC-16), the PMarc members byte for byte what lhasa extracts; the archive
// behind a self-extractor's program is read once its first header is found; damaged copies
// fail with exit 1, a message naming the archive and no file left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <tuple>

#include "PmarcLharkSamples.h"
#include "Process.h"
#include "Workspace.h"
#include "tools/archive/Crc16.h"

namespace {

using namespace clitest;
using testarchive::PmarcLharkSample;

uint16_t CrcOf(const std::string& bytes) {
    return archive::Crc16::Of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class RealArchivesThroughLzh : public ::testing::TestWithParam<PmarcLharkSample> {};

TEST_P(RealArchivesThroughLzh, ListTestExtractAndPrintAgreeWithTheHeaders) {
    const PmarcLharkSample& sample = GetParam();
    const std::string archive = testarchive::SamplePath(sample.file);

    RunResult listed = RunLzh({"l", archive});
    ASSERT_TRUE(listed.Exited(0)) << listed.Describe();
    const std::string line = std::to_string(sample.size) + " ";
    EXPECT_NE(listed.out.find(line), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(std::string(sample.method) + "  " + Hex4(sample.crc)),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find(sample.name), std::string::npos) << listed.out;

    RunResult verbose = RunLzh({"v", archive});
    ASSERT_TRUE(verbose.Exited(0)) << verbose.Describe();
    if (*sample.comment != '\0') {
        EXPECT_NE(verbose.out.find("comment \"" + std::string(sample.comment) + "\""),
                  std::string::npos)
            << verbose.out;
    } else {
        EXPECT_EQ(verbose.out.find("comment"), std::string::npos) << verbose.out;
    }
    if (std::string(sample.method) == "-lk7-") {
        EXPECT_NE(verbose.out.find("level 1, LHARK"), std::string::npos) << verbose.out;
    } else {
        EXPECT_NE(verbose.out.find("level 0, generic"), std::string::npos) << verbose.out;
    }

    RunResult tested = RunLzh({"t", archive});
    ASSERT_TRUE(tested.Exited(0)) << tested.Describe();
    EXPECT_NE(tested.out.find(std::string("OK      ") + sample.name), std::string::npos)
        << tested.out;

    TempDir work;
    const std::string out = work / "out";
    RunResult extracted = RunLzh({"x", archive, "-C", out});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    ASSERT_EQ(ListTree(out), std::vector<std::string>{sample.name});
    const std::string bytes = ReadFile(out + "/" + sample.name);
    EXPECT_EQ(bytes.size(), sample.size);
    EXPECT_EQ(CrcOf(bytes), sample.crc);

    RunResult printed = RunLzh({"p", archive, sample.name});
    ASSERT_TRUE(printed.Exited(0)) << printed.Describe();
    EXPECT_TRUE(printed.out == bytes) << "lzh p and lzh x differ";

    // lhasa (0.3.1, as Debian has it) reads the PMarc methods; -lk7- it takes for -lh7-.
    if (std::string(sample.method) != "-lk7-") {
        const std::string lhasa = RequirePeer("lhasa", "lhasa");
        const std::string peerOut = work / "peer";
        std::filesystem::create_directories(peerOut);
        RunOptions inPeerOut;
        inPeerOut.directory = peerOut;
        RunResult peer = RunProgram({lhasa, "xq", archive}, inPeerOut);
        ASSERT_TRUE(peer.Exited(0)) << peer.Describe();
        // lhasa shows and extracts all-caps level-0 names in lower case.
        EXPECT_TRUE(ReadFile(peerOut + "/" + Lower(sample.name)) == bytes)
            << "lzh and lhasa extract different bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RealArchivesThroughLzh,
                         ::testing::ValuesIn(testarchive::PmarcLharkSamples()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// PMarc's self-extractor is a CP/M program with the archive appended. Once the first header
// is found, its members read as in the plain archive (data offsets count from the file's
// start). The program here is a stand-in of the same size that looks like no header.
TEST(PmarcSelfExtractor, MembersReadOnceTheFirstHeaderIsFound) {
    TempDir work;
    std::string program = "\xC3\x00\x01\xD7\r\nPMsfx Version 2.00 for CP/M";
    for (size_t i = program.size(); i < 2157; ++i) program += static_cast<char>((i * 7 + 3) & 0x7F);
    const std::string plain = ReadFile(testarchive::SamplePath("pmarc2_pm2.pma"));
    const std::string sfx = work / "sfx.com";
    WriteFile(sfx, program + plain);

    RunResult tested = RunLzh({"t", sfx});
    ASSERT_TRUE(tested.Exited(0)) << tested.Describe();
    const std::string out = work / "out";
    RunResult extracted = RunLzh({"x", sfx, "-C", out});
    ASSERT_TRUE(extracted.Exited(0)) << extracted.Describe();
    const std::string bytes = ReadFile(out + "/GPL-2.");
    EXPECT_EQ(bytes.size(), 18176u);
    EXPECT_EQ(CrcOf(bytes), 0x83CD);
}

// Damaged copies: cut in the header, at the data's start, in its middle and before its last
// byte; a flipped bit in the header and at three places of the data (none of them one of the
// few flips that keep the CRC-16).
enum class Place { Header, DataStart, NearStart, Middle, NearEnd, LastByte };

struct Damage {
    const char* name;
    bool flip;  // else cut: the file ends before the place
    Place place;
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

class DamagedRealArchives
    : public ::testing::TestWithParam<std::tuple<PmarcLharkSample, Damage>> {};

TEST_P(DamagedRealArchives, FailWithAMessageAndLeaveNothing) {
    const auto& [sample, damage] = GetParam();
    const std::string clean = ReadFile(testarchive::SamplePath(sample.file));
    // Levels 0 and 1 (the LHARK sample has no extended headers): the data follows the size
    // byte's count plus 2; PMarc's end mark and padding follow the data.
    const size_t dataOffset = static_cast<uint8_t>(clean[0]) + 2u;
    uint32_t packed = 0;
    for (int i = 3; i >= 0; --i) packed = (packed << 8) | static_cast<uint8_t>(clean[7 + i]);
    ASSERT_LE(dataOffset + packed, clean.size());
    size_t at = 12;  // the original size field
    switch (damage.place) {
        case Place::Header: break;
        case Place::DataStart: at = dataOffset; break;
        case Place::NearStart: at = dataOffset + packed / 20; break;
        case Place::Middle: at = dataOffset + packed / 2; break;
        case Place::NearEnd: at = dataOffset + packed * 9 / 10; break;
        case Place::LastByte: at = dataOffset + packed - 1; break;
    }
    std::string bytes = clean;
    if (damage.flip) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
    } else {
        bytes.resize(at);
    }
    TempDir work;
    const std::string damaged = work / "damaged.pma";
    WriteFile(damaged, bytes);

    RunResult tested = RunLzh({"t", damaged});
    EXPECT_TRUE(tested.Exited(1)) << tested.Describe();
    EXPECT_NE(tested.err.find("damaged.pma"), std::string::npos) << tested.Describe();
    const std::string out = work / "out";
    RunResult extracted = RunLzh({"x", damaged, "-C", out});
    EXPECT_TRUE(extracted.Exited(1)) << extracted.Describe();
    EXPECT_NE(extracted.err.find("damaged.pma"), std::string::npos) << extracted.Describe();
    EXPECT_TRUE(ListTree(out).empty()) << "a damaged member was left in " << out;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, DamagedRealArchives,
    ::testing::Combine(::testing::ValuesIn(testarchive::PmarcLharkSamples()),
                       ::testing::Values(Damage{"CutInTheHeader", false, Place::Header},
                                         Damage{"CutAllData", false, Place::DataStart},
                                         Damage{"CutHalfTheData", false, Place::Middle},
                                         Damage{"CutTheLastByte", false, Place::LastByte},
                                         Damage{"FlipInTheHeader", true, Place::Header},
                                         Damage{"FlipNearTheStart", true, Place::NearStart},
                                         Damage{"FlipInTheMiddle", true, Place::Middle},
                                         Damage{"FlipNearTheEnd", true, Place::NearEnd})),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).file;
        return name.substr(0, name.find('.')) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
