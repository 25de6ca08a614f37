// Faults caught: a block laid out differently from the stream format — wrong single-value
// forms, zero runs coded with the wrong symbol or count, trailing lengths written, the 2-bit
// zero skip misplaced, long aux lengths miscoded, position extra bits wrong — and blocks cut
// at the wrong item.
#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "EncoderHarness.h"

namespace {

using encoder_test::PrintTo;

using namespace encoder_test;

std::string BitString(const std::vector<uint8_t>& bytes) {
    std::string bits;
    for (uint8_t b : bytes) {
        for (int i = 7; i >= 0; --i) bits += ((b >> i) & 1) ? '1' : '0';
    }
    return bits;
}

std::string Compact(std::string pattern) {
    std::erase(pattern, ' ');
    return pattern;
}

// The bits a writer produced, flushed to whole bytes and cut to the expected length.
std::string WrittenBits(EncoderRig& rig, size_t length) {
    EXPECT_EQ(rig.probe.WriteBits(7, 0), 0);
    return BitString(rig.Written()).substr(0, length);
}

// ------------------------------------------------------------------ whole streams

struct StreamCase {
    const char* name;
    std::vector<Item> items;
    std::vector<uint8_t> bytes;
};

class SmallStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(SmallStreams, AreExactlyTheseBytes) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(Hex(Encode(c.items)), Hex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SmallStreams,
    testing::Values(
        // Item count 10, the single-value length code 0, symbol 65, single position value 0.
        StreamCase{"TenEqualLiterals", std::vector<Item>(10, Literal(65)), {0x00, 0x0A, 0x00, 0x00, 0x04, 0x10, 0x00}},
        // All items of one literal take no bits, however many there are.
        StreamCase{"AThousandEqualLiterals", std::vector<Item>(1000, Literal(65)),
                   {0x03, 0xE8, 0x00, 0x00, 0x04, 0x10, 0x00}},
        // The single symbol 256, then the single position code 0, and no bits per item.
        StreamCase{"OneShortestMatch", {Match(3, 0)}, {0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00}},
        // An empty block: 54 zero bits, completed by the flush.
        StreamCase{"NoItems", {}, {0, 0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(SingleValueTables, MatchesOfOneBitLengthWriteOnlyTheirExtraBits) {
    // Every position has bit length 4 (8..15): the position table is the single value 4 and
    // every match carries exactly its 3 extra bits after its symbol code.
    std::vector<Item> items;
    for (int k = 0; k < 40; ++k) {
        items.push_back(Literal(static_cast<uint8_t>('a' + k % 5)));
        items.push_back(Match(3 + k % 4, static_cast<uint16_t>(8 + k % 8)));
    }
    const ParsedStream parsed = ParseStream(Encode(items), items.size());
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].positionCode.single, 4);
    EXPECT_EQ(parsed.items, items);
}

TEST(SingleValueTables, OneLengthCodeSymbolUsesTheSingleValueForm) {
    // Two literals 0 and 1 of equal weight: both lengths 1, so the length code has the single
    // symbol 3 and the symbol table takes no bits per length.
    const std::vector<Item> items = {Literal(0), Literal(1), Literal(1), Literal(0)};
    const ParsedStream parsed = ParseStream(Encode(items), items.size());
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].lengthCode.single, 3);
    EXPECT_EQ(parsed.blocks[0].symbolLengthCount, 2u);
    EXPECT_EQ(parsed.items, items);
}

TEST(SymbolLengthTable, TrailingZeroLengthsAreNotWritten) {
    // The highest used symbol is 300 (a match of 47 bytes): 301 lengths are written.
    const std::vector<Item> items = {Literal(5), Match(47, 1), Literal(5)};
    const ParsedStream parsed = ParseStream(Encode(items), items.size());
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].symbolLengthCount, 301u);
    EXPECT_EQ(parsed.items, items);
}

// ------------------------------------------------------------------ zero runs

struct ZeroRunCase {
    int run;                       // zero lengths between two used symbols
    std::vector<int> symbols;      // length-code symbols of the run
    std::vector<uint32_t> fields;  // its 4-bit or 9-bit run fields
    const char* bits;              // the run as written with a 5-bit length code (code = symbol)
};

void PrintTo(const ZeroRunCase& c, std::ostream* os) { *os << "run of " << c.run; }

class ZeroRuns : public testing::TestWithParam<ZeroRunCase> {};

// The writer alone, with a fixed 5-bit length code, so every bit of the run can be checked.
TEST_P(ZeroRuns, AreWrittenWithTheRunSymbolsAndFields) {
    const ZeroRunCase& c = GetParam();
    EncoderRig rig;
    LZHEncoderState& e = rig.probe.Encoder();
    for (int k = 0; k < LZHFormat::LengthCodeCount; ++k) {
        e.auxLen[k] = 5;
        e.auxCode[k] = static_cast<uint16_t>(k);
    }
    e.symbolLen[0] = 1;
    e.symbolLen[c.run + 1] = 1;
    ASSERT_EQ(rig.probe.WriteSymbolLengths(), 0);
    const std::string count = std::bitset<9>(c.run + 2).to_string();
    const std::string expected = count + "00011" + Compact(c.bits) + "00011";
    EXPECT_EQ(WrittenBits(rig, expected.size()), expected);
}

// The same runs in a real block: the table reads back with these symbols and fields.
TEST_P(ZeroRuns, ReadBackFromABlock) {
    const ZeroRunCase& c = GetParam();
    const std::vector<Item> items = {Literal(0), Literal(static_cast<uint8_t>(c.run + 1)), Match(3, 0), Match(3, 0)};
    const ParsedStream parsed = ParseStream(Encode(items), items.size());
    ASSERT_EQ(parsed.blocks.size(), 1u);
    const ParsedBlock& block = parsed.blocks[0];
    ASSERT_GE(block.lengthCodeSymbols.size(), c.symbols.size() + 1);
    const std::vector<int> runSymbols(block.lengthCodeSymbols.begin() + 1,
                                      block.lengthCodeSymbols.begin() + 1 + static_cast<long>(c.symbols.size()));
    EXPECT_EQ(runSymbols, c.symbols);
    EXPECT_EQ(std::vector<uint32_t>(block.runFields.begin(), block.runFields.begin() + static_cast<long>(c.fields.size())),
              c.fields);
    EXPECT_EQ(parsed.items, items);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ZeroRuns,
    testing::Values(ZeroRunCase{1, {0}, {}, "00000"},
                    ZeroRunCase{2, {0, 0}, {}, "00000 00000"},
                    ZeroRunCase{3, {1}, {0}, "00001 0000"},
                    ZeroRunCase{18, {1}, {15}, "00001 1111"},
                    ZeroRunCase{19, {0, 1}, {15}, "00000 00001 1111"},
                    ZeroRunCase{20, {2}, {0}, "00010 000000000"},
                    ZeroRunCase{254, {2}, {234}, "00010 011101010"}),
    [](const testing::TestParamInfo<ZeroRunCase>& info) { return "Run" + std::to_string(info.param.run); });

// ------------------------------------------------------------------ aux tables

struct AuxCase {
    const char* name;
    std::vector<uint8_t> lengths;
    int count;        // alphabet size passed to the writer
    int width;
    int special;
    const char* bits;
};

class AuxTables : public testing::TestWithParam<AuxCase> {};

TEST_P(AuxTables, AreWrittenBitForBit) {
    const AuxCase& c = GetParam();
    EncoderRig rig;
    std::copy(c.lengths.begin(), c.lengths.end(), rig.probe.Encoder().auxLen);
    ASSERT_EQ(rig.probe.WriteAuxLengths(c.count, c.width, c.special), 0);
    const std::string expected = Compact(c.bits);
    EXPECT_EQ(WrittenBits(rig, expected.size()), expected);
    EXPECT_TRUE(rig.engine->ValueStack().Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, AuxTables,
    testing::Values(
        // Zeros at 3 and 4 are skipped by the 2-bit field (2); writing goes on at index 5.
        AuxCase{"SkipTwoZeros", {2, 2, 2, 0, 0, 4, 3, 3}, 19, 5, 3, "01000 010 010 010 10 100 011 011"},
        AuxCase{"NoZeroToSkip", {2, 2, 3, 3, 3, 3}, 19, 5, 3, "00110 010 010 011 00 011 011 011"},
        AuxCase{"SkipThreeZeros", {1, 3, 3, 0, 0, 0, 2}, 19, 5, 3, "00111 001 011 011 11 010"},
        // A fourth zero after the skip is written as an ordinary length.
        AuxCase{"ZeroAfterTheSkip", {1, 3, 3, 0, 0, 0, 0, 3}, 19, 5, 3, "01000 001 011 011 11 000 011"},
        AuxCase{"LongLengths", {6, 7, 16, 1}, 19, 5, 3, "00100 110 1110 1111111111110 00 001"},
        // The position table has no skip field and drops its trailing zeros.
        AuxCase{"PositionTableWritesZerosPlainly", {0, 1, 2, 0, 0, 3, 3, 0, 0}, 15, 5, LZHFormat::NoSpecialIndex,
                "00111 000 001 010 000 000 011 011"},
        AuxCase{"PositionTableLongestLength", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16}, 15, 5,
                LZHFormat::NoSpecialIndex,
                "01111 001 010 000 000 000 000 000 000 000 000 000 000 000 000 1111111111110"}),
    [](const testing::TestParamInfo<AuxCase>& info) { return info.param.name; });

// ------------------------------------------------------------------ positions

struct PositionCase {
    uint16_t position;
    const char* bits;  // 4-bit code of the bit length (code = bit length), then the extra bits
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << "position " << c.position; }

class Positions : public testing::TestWithParam<PositionCase> {};

TEST_P(Positions, AreTheirBitLengthCodeAndExtraBits) {
    const PositionCase& c = GetParam();
    EncoderRig rig;
    for (int k = 0; k < LZHEngine::EncoderPositionCodes; ++k) {
        rig.probe.Encoder().auxLen[k] = 4;
        rig.probe.Encoder().auxCode[k] = static_cast<uint16_t>(k);
    }
    ASSERT_EQ(rig.probe.EmitPosition(c.position), 0);
    const std::string expected = Compact(c.bits);
    EXPECT_EQ(WrittenBits(rig, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, Positions,
    testing::Values(PositionCase{0, "0000"}, PositionCase{1, "0001"}, PositionCase{2, "0010 0"},
                    PositionCase{3, "0010 1"}, PositionCase{4, "0011 00"}, PositionCase{255, "1000 1111111"},
                    PositionCase{8191, "1101 111111111111"}, PositionCase{8192, "1110 0000000000000"},
                    PositionCase{16382, "1110 1111111111110"}),
    [](const testing::TestParamInfo<PositionCase>& info) { return "P" + std::to_string(info.param.position); });

// ------------------------------------------------------------------ block boundaries

// An item needing a new flag byte writes the block once the buffer is at 32,744 or beyond;
// items that fit in the current group never do, however full the buffer is.
TEST(BlockFlushRule, BlockIsWrittenOnlyWhenANewGroupStartsAtTheThreshold) {
    struct Scenario {
        const char* name;
        int fullGroups;         // groups of eight items before the last group
        int matchesInThem;      // matches among them (each takes two bytes more)
        int itemsInLastGroup;   // all matches
        bool writtenByLastItem; // the item after them (a literal) starts the next block
    };
    const Scenario scenarios[] = {
        // 3637 groups with 5 matches end at 32743: the next group opens without a write, and
        // eight matches fill it up to index 32768.
        {"GroupBelowThresholdFillsTheBuffer", 3637, 5, 8, true},
        // 3638 groups with one match end at 32744: the next item starts the next block.
        {"GroupAtThreshold", 3638, 1, 0, true},
        // Seven matches into a group opened at 32743 stay in the block.
        {"ItemsInsideTheLastGroup", 3637, 5, 7, false},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        EncoderRig rig;
        const LZHEncoderState& e = rig.probe.Encoder();
        std::vector<Item> items;
        for (int k = 0; k < s.fullGroups * 8; ++k) {
            items.push_back(k < s.matchesInThem ? Match(3 + k, static_cast<uint16_t>(k + 1))
                                                : Literal(static_cast<uint8_t>(k * 7)));
        }
        for (int k = 0; k < s.itemsInLastGroup; ++k) items.push_back(Match(10 + k, static_cast<uint16_t>(100 * k)));
        rig.Buffer(items);
        ASSERT_EQ(e.chunkPos, 0u) << "nothing may be written while the block is collected";
        const uint16_t before = e.itemPos;

        const Item next = Literal('z');
        rig.Buffer(next);
        std::vector<Item> all = items;
        all.push_back(next);
        if (s.writtenByLastItem) {
            EXPECT_GT(e.chunkPos, 0u) << "the block was not written at itemPos " << before;
            EXPECT_EQ(e.itemPos, 2) << "the item must open the first group of the next block";
        } else {
            EXPECT_EQ(e.chunkPos, 0u) << "a block was written inside a group";
            EXPECT_EQ(e.itemPos, before + 1);
        }
        const ParsedStream parsed = ParseStream(rig.Finish(), all.size());
        ASSERT_EQ(parsed.blocks.size(), s.writtenByLastItem ? 2u : 1u);
        EXPECT_EQ(parsed.blocks[0].itemCount, s.writtenByLastItem ? items.size() : all.size());
        EXPECT_TRUE(parsed.items == all) << "items do not read back";
    }
}

// The largest block: a buffer of only literals holds 3639 groups, 29,112 items; a buffer of
// only matches is cut after 1310 groups.
TEST(BlockFlushRule, BlocksHoldAsManyGroupsAsFitBelowTheThreshold) {
    std::vector<Item> items;
    for (int k = 0; k < 29112 + 3; ++k) items.push_back(Literal(static_cast<uint8_t>(k * 31 + k / 256)));
    ParsedStream parsed = ParseStream(Encode(items), items.size());
    ASSERT_EQ(parsed.blocks.size(), 2u);
    EXPECT_EQ(parsed.blocks[0].itemCount, 29112u);
    EXPECT_EQ(parsed.blocks[1].itemCount, 3u);
    EXPECT_TRUE(parsed.items == items) << "items do not read back";

    items.clear();
    for (int k = 0; k < 10480 + 3; ++k) items.push_back(Match(3 + k % 254, static_cast<uint16_t>(k % 16383)));
    parsed = ParseStream(Encode(items), items.size());
    ASSERT_EQ(parsed.blocks.size(), 2u);
    EXPECT_EQ(parsed.blocks[0].itemCount, 10480u);
    EXPECT_EQ(parsed.blocks[1].itemCount, 3u);
    EXPECT_TRUE(parsed.items == items) << "items do not read back";
}

}  // namespace
