// Faults caught: blocks that our own decoder accepts but other lh6 readers decode differently
// or refuse — a misread of the format shared by our encoder and decoder. Each stream is
// wrapped as the only member of a minimal -lh6- archive and extracted by independent LHA
// tools (lhasa, 7-Zip, bsdtar), run as black boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "EncoderHarness.h"

namespace {

using namespace encoder_test;
using encoder_test::PrintTo;

uint16_t Crc16(const std::vector<uint8_t>& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// A level-0 archive holding one -lh6- member named "data.bin".
std::vector<uint8_t> Archive(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& original) {
    const std::string name = "data.bin";
    std::vector<uint8_t> header;
    for (char c : std::string("-lh6-")) header.push_back(static_cast<uint8_t>(c));
    PutLe(header, static_cast<uint32_t>(stream.size()), 4);
    PutLe(header, static_cast<uint32_t>(original.size()), 4);
    PutLe(header, 0x5A210000u, 4);  // MS-DOS time stamp: 2025-01-01 00:00
    header.push_back(0x20);         // attribute
    header.push_back(0);            // level 0
    header.push_back(static_cast<uint8_t>(name.size()));
    header.insert(header.end(), name.begin(), name.end());
    PutLe(header, Crc16(original), 2);

    uint8_t sum = 0;
    for (uint8_t b : header) sum = static_cast<uint8_t>(sum + b);
    std::vector<uint8_t> archive = {static_cast<uint8_t>(header.size()), sum};
    archive.insert(archive.end(), header.begin(), header.end());
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.push_back(0);  // end of archive
    return archive;
}

bool ToolExists(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the command and returns its standard output; ok is false when it exits with an error.
std::vector<uint8_t> RunCommand(const std::string& command, bool& ok) {
    std::vector<uint8_t> out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        ok = false;
        return out;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
    ok = pclose(pipe) == 0;
    return out;
}

struct Peer {
    const char* tool;
    const char* printCommand;  // prints data.bin of the archive to standard output
    // Limits of the tool seen from outside (archives that jlha writes fail there the same way):
    bool readsInitialSpaces;          // 7-Zip: matches reaching before the first byte
    bool readsSingleValueLengthCode;  // bsdtar: a length code of one symbol (count 0 form)
};

const Peer kPeers[] = {
    {"lhasa", "lhasa pq", true, true},
    {"7zz", "7zz e -so", false, true},
    {"bsdtar", "bsdtar -xOf", true, false},
};

// Builds items that only refer back to bytes already produced.
class ItemSequence {
public:
    void Add(const Item& item) {
        items.push_back(item);
        produced += item.symbol < LZHFormat::FirstMatchSymbol ? 1 : item.symbol - LZHFormat::MatchSymbolOffset;
    }
    // A match whose position has the wanted bit length, or the longest one that stays inside
    // the bytes produced so far.
    void AddMatch(int length, int bits, uint32_t low) {
        while (bits > 0 && (1u << (bits - 1)) > produced - 1) --bits;
        uint32_t position = bits == 0 ? 0 : (1u << (bits - 1)) + low % (1u << (bits - 1));
        position = std::min(position, produced - 1);  // keeps the bit length
        Add(Match(length, static_cast<uint16_t>(position)));
    }
    std::vector<Item> items;
    uint32_t produced = 0;
};

std::vector<Item> FibonacciLiterals() {
    // Weights 1, 1, 2, 3, 5, ... give 16-bit codes that had to be cut from a deeper tree.
    std::vector<Item> items;
    uint32_t a = 1, b = 1;
    for (int s = 0; s < 20; ++s) {
        for (uint32_t k = 0; k < a; ++k) items.push_back(Literal(static_cast<uint8_t>('A' + s)));
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(items.begin(), items.end(), std::mt19937(5));
    return items;
}

std::vector<Item> EverySymbolAndPositionCode() {
    ItemSequence seq;
    for (int b = 0; b < 256; ++b) seq.Add(Literal(static_cast<uint8_t>(b)));
    for (int round = 0; round < 2; ++round) {
        for (int length = 3; length <= 256; ++length) seq.AddMatch(length, length % 15, static_cast<uint32_t>(length * 37));
    }
    return seq.items;
}

std::vector<Item> ManyBlocks() {
    std::mt19937 random(17);
    ItemSequence seq;
    seq.Add(Literal('a'));
    while (seq.items.size() < 80000) {
        if (random() % 3 == 0) {
            seq.AddMatch(3 + static_cast<int>(random() % 30), static_cast<int>(random() % 15), random());
        } else {
            seq.Add(Literal(static_cast<uint8_t>('a' + random() % 26)));
        }
    }
    return seq.items;
}

std::vector<Item> OnePositionCode() {
    std::vector<Item> items;
    for (int k = 0; k < 40; ++k) {
        items.push_back(Literal(static_cast<uint8_t>('a' + k % 5)));
        items.push_back(Literal(static_cast<uint8_t>('a' + k % 7)));
        items.push_back(Match(3 + k % 4, 1));
    }
    return items;
}

// The first block ends after 10,480 matches; the second holds only the symbol of the longest
// match at position 0.
std::vector<Item> SecondBlockOfOneSymbol() {
    std::vector<Item> items = {Literal(0)};
    for (int k = 0; k < 12000; ++k) items.push_back(Match(256, 0));
    return items;
}

struct PeerCase {
    const char* name;
    std::vector<Item> items;
    bool readsBeforeStart = false;
    bool singleValueLengthCode = false;
};

class PeerDecoders : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerDecoders, ExtractTheBytesTheItemsStandFor) {
    const PeerCase& c = GetParam();
    const std::vector<uint8_t> original = Expand(c.items);
    // A directory of the case's own: two runs at once (two builds, parallel ctest workers)
    // never write the same archive.
    std::string directory = testing::TempDir() + "encoder_blocks_XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr) << "cannot make a directory in " << testing::TempDir();
    const std::string path = directory + "/" + c.name + ".lzh";
    {
        const std::vector<uint8_t> archive = Archive(Encode(c.items), original);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    int peersRun = 0;
    for (const Peer& peer : kPeers) {
        if (c.readsBeforeStart && !peer.readsInitialSpaces) continue;
        if (c.singleValueLengthCode && !peer.readsSingleValueLengthCode) continue;
        if (!ToolExists(peer.tool)) continue;
        ++peersRun;
        SCOPED_TRACE(peer.tool);
        bool ok = false;
        const std::vector<uint8_t> extracted = RunCommand(std::string(peer.printCommand) + " '" + path + "'", ok);
        EXPECT_TRUE(ok) << "the tool reported an error";
        EXPECT_EQ(extracted.size(), original.size());
        EXPECT_TRUE(extracted == original) << "extracted bytes differ";
    }
    if (!HasFailure()) {  // a failing archive is kept for a look
        std::remove(path.c_str());
        rmdir(directory.c_str());
    }
    if (peersRun == 0) GTEST_SKIP() << "no LHA tool installed";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PeerDecoders,
    testing::Values(PeerCase{"OneLiteral", {Literal('q')}, false, true},
                    PeerCase{"OneLiteralRepeated", std::vector<Item>(300, Literal('z')), false, true},
                    PeerCase{"OneLengthCodeSymbol", {Literal(0), Literal(1), Literal(1), Literal(0)}, false, true},
                    PeerCase{"SecondBlockOfOneSymbol", SecondBlockOfOneSymbol(), false, true},
                    PeerCase{"MatchIntoTheInitialSpaces", {Match(12, 30), Literal('x'), Match(5, 0)}, true, false},
                    PeerCase{"OnePositionCode", OnePositionCode()},
                    PeerCase{"SixteenBitCodes", FibonacciLiterals()},
                    PeerCase{"EverySymbolAndPositionCode", EverySymbolAndPositionCode()},
                    PeerCase{"ManyBlocks", ManyBlocks()}),
    [](const testing::TestParamInfo<PeerCase>& info) { return info.param.name; });

}  // namespace
