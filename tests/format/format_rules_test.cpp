// Faults caught: a zero run coded as more or fewer lengths than it has (the run of 19, the
// edges of the short and the long form), a run coded in more code words than it needs, an aux
// length field a reader takes for another length, a length limit that leaves the code over- or
// under-full or loses a symbol, and canonical codes other than those readers assign.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Coders/LZH/format/AuxLengths.h"
#include "Coders/LZH/format/CanonicalCode.h"
#include "Coders/LZH/format/LengthRuns.h"

namespace {

using namespace LZHFormat;

struct Code {
    int symbol;
    int width;
    uint32_t value;
};

std::vector<Code> CodesOf(const std::vector<uint8_t>& lengths) {
    std::vector<Code> codes;
    ForEachLengthCode(lengths.data(), static_cast<int>(lengths.size()),
                      [&](int symbol, int width, uint32_t value) { codes.push_back({symbol, width, value}); });
    return codes;
}

// The lengths a reader rebuilds from the code words.
std::vector<uint8_t> ReadBack(const std::vector<Code>& codes) {
    std::vector<uint8_t> lengths;
    for (const Code& c : codes) {
        int zeros = 0;
        if (c.symbol == ZeroLengthSymbol) {
            EXPECT_EQ(c.width, 0);
            zeros = 1;
        } else if (c.symbol == ShortZeroRunSymbol) {
            EXPECT_EQ(c.width, ShortRunWidth);
            zeros = static_cast<int>(c.value) + ShortRunMin;
        } else if (c.symbol == LongZeroRunSymbol) {
            EXPECT_EQ(c.width, LongRunWidth);
            zeros = static_cast<int>(c.value) + LongRunMin;
        } else {
            EXPECT_EQ(c.width, 0);
            lengths.push_back(static_cast<uint8_t>(c.symbol - LengthSymbolOffset));
            continue;
        }
        EXPECT_LT(c.value, 1u << c.width) << "the count does not fit its field";
        lengths.insert(lengths.end(), static_cast<size_t>(zeros), 0);
    }
    return lengths;
}

TEST(LengthRuns, EveryZeroRunReadsBackAsItselfInTheFewestCodeWords) {
    // Every run a symbol-length table can hold, between two non-zero lengths and at the end.
    for (int run = 1; run <= MaxSymbolLengths - 2; ++run) {
        SCOPED_TRACE("run of " + std::to_string(run));
        std::vector<uint8_t> lengths(static_cast<size_t>(run) + 2, 0);
        lengths.front() = 4;
        lengths.back() = MaxCodeLength;
        const std::vector<Code> codes = CodesOf(lengths);
        EXPECT_EQ(ReadBack(codes), lengths);
        // One code word for the run, except those no single one covers: 1 and 2 (one zero
        // each) and 19 (one zero, then 18).
        const size_t wanted = run <= 2 ? static_cast<size_t>(run) : run == 19 ? 2 : 1;
        EXPECT_EQ(codes.size(), wanted + 2);

        lengths.pop_back();
        EXPECT_EQ(ReadBack(CodesOf(lengths)), lengths);
    }
}

TEST(LengthRuns, ZeroRunAtAndTrimmedCountStopAtTheirBounds) {
    const uint8_t lengths[] = {0, 0, 3, 0, 0, 0, 5, 0, 0};
    EXPECT_EQ(ZeroRunAt(lengths, 0, 9), 2);
    EXPECT_EQ(ZeroRunAt(lengths, 3, 9), 3);
    EXPECT_EQ(ZeroRunAt(lengths, 3, 5), 2) << "a run ends at the count";
    EXPECT_EQ(ZeroRunAt(lengths, 2, 9), 0);
    EXPECT_EQ(TrimmedCount(lengths, 9), 7);
    EXPECT_EQ(TrimmedCount(lengths, 2), 0);
}

TEST(AuxLengths, EveryLengthFieldReadsBackAsItsLength) {
    for (int length = 0; length <= MaxCodeLength; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        const AuxLengthField field = AuxLengthCode(length);
        ASSERT_EQ(field.width, AuxLengthWidth(length));
        ASSERT_GE(field.width, ShortAuxLengthWidth);
        ASSERT_LT(field.value, uint64_t{1} << field.width);
        // A reader: three bits; all ones open the unary form, one more per 1 after them.
        const int shift = field.width - ShortAuxLengthWidth;
        int read = static_cast<int>(field.value >> shift);
        if (read == UnaryLengthMark) {
            for (int bit = shift - 1; bit >= 0 && ((field.value >> bit) & 1) != 0; --bit) ++read;
        } else {
            EXPECT_EQ(shift, 0) << "a short length takes only its three bits";
        }
        EXPECT_EQ(read, length);
        EXPECT_EQ(AuxLengthWidth(read), field.width) << "the reader consumes another width";
    }
}

TEST(AuxLengths, ZeroSkipCoversAtMostThreeZeros) {
    const struct {
        uint8_t lengths[8];
        int zeros;
    } cases[] = {
        {{1, 2, 3, 4, 0, 0, 0, 0}, 0},
        {{1, 2, 3, 0, 4, 0, 0, 0}, 1},
        {{1, 2, 3, 0, 0, 0, 4, 0}, 3},
        {{1, 2, 3, 0, 0, 0, 0, 4}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(ZeroSkipAt(c.lengths, LengthCodeSpecialIndex), c.zeros);
}

TEST(CanonicalCode, LimitedCountsFormACompleteCodeOfTheSameLeaves) {
    // Leaf counts by depth, those deeper than 16 counted at 16: a chain (the deepest tree of
    // 510 leaves), a tree a little too deep, and one within the limit.
    std::vector<std::vector<uint32_t>> trees;
    std::vector<uint32_t> chain(MaxCodeLength + 1, 0);
    for (int depth = 1; depth < MaxCodeLength; ++depth) chain[static_cast<size_t>(depth)] = 1;
    chain[MaxCodeLength] = SymbolCount - (MaxCodeLength - 1);
    trees.push_back(chain);
    std::vector<uint32_t> slightly(MaxCodeLength + 1, 0);
    slightly[1] = 1;
    slightly[15] = 1 << 13;  // 2^15 + 2^14 + 2^15 units of 2^-16: over-full by 2^14
    slightly[16] = 1 << 15;
    trees.push_back(slightly);
    std::vector<uint32_t> complete(MaxCodeLength + 1, 0);
    complete[2] = 3;
    complete[3] = 2;
    trees.push_back(complete);

    for (std::vector<uint32_t> count : trees) {
        uint64_t leaves = 0;
        for (uint32_t c : count) leaves += c;
        const std::vector<uint32_t> before = count;
        LimitLengthCounts(count.data(), MaxCodeLength);
        uint64_t kraft = 0;
        uint64_t after = 0;
        for (int length = 1; length <= MaxCodeLength; ++length) {
            kraft += uint64_t{count[static_cast<size_t>(length)]} << (MaxCodeLength - length);
            after += count[static_cast<size_t>(length)];
        }
        EXPECT_EQ(after, leaves) << "a symbol lost its code";
        EXPECT_EQ(kraft, uint64_t{1} << MaxCodeLength) << "over-full or incomplete";
        if (before == complete) {
            EXPECT_EQ(count, before) << "a code within the limit changed";
        }
    }
}

TEST(CanonicalCode, CodesAreConsecutivePerLengthInSymbolOrder) {
    // A complete code: two lengths of 2, three of 3, two of 4.
    const uint8_t lengths[] = {3, 0, 2, 4, 3, 4, 2, 0, 3, 0};
    uint16_t codes[10];
    AssignCanonicalCodes(lengths, 10, codes);
    const std::vector<uint16_t> wanted = {0b100, 0, 0b00, 0b1110, 0b101, 0b1111, 0b01, 0, 0b110, 0};
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 10), wanted);

    // The form with the counts given leaves the codes of unused symbols alone.
    const uint32_t count[MaxCodeLength + 1] = {0, 0, 2, 3, 2};
    uint16_t kept[10];
    for (uint16_t& k : kept) k = 0xBEEF;
    AssignCanonicalCodes(count, lengths, 10, kept);
    EXPECT_EQ(kept[1], 0xBEEF);
    EXPECT_EQ(kept[3], 14);
}

}  // namespace
