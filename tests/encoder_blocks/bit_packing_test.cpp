// Faults caught: bits packed in the wrong order or lost at a byte boundary, pending bits
// dropped or duplicated, and writes that lose or repeat a byte when the output chunk fills.
#include <gtest/gtest.h>

#include <vector>

#include "EncoderHarness.h"

namespace {

using encoder_test::PrintTo;

using encoder_test::EncoderRig;
using encoder_test::Hex;

struct Write {
    int count;
    uint16_t value;
};

struct PackingCase {
    const char* name;
    std::vector<Write> writes;
    std::vector<uint8_t> bytes;  // stored bytes
    uint8_t bitsFree;            // afterwards
    uint8_t bitBuffer;
};

class BitPacking : public testing::TestWithParam<PackingCase> {};

TEST_P(BitPacking, StoresBytesMostSignificantBitFirst) {
    const PackingCase& c = GetParam();
    EncoderRig rig;
    ASSERT_EQ(rig.initResult, ResultOk);
    for (const Write& w : c.writes) ASSERT_EQ(rig.probe.WriteBits(w.count, w.value), 0);
    EXPECT_EQ(Hex(rig.Written()), Hex(c.bytes));
    EXPECT_EQ(rig.probe.Encoder().bitsFree, c.bitsFree);
    EXPECT_EQ(rig.probe.Encoder().bitBuffer, c.bitBuffer);
    EXPECT_TRUE(rig.engine->TagStack().Empty());
    EXPECT_EQ(rig.count, 0u) << "no count is reported before a chunk is full";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, BitPacking,
    testing::Values(
        PackingCase{"ZeroBitsChangeNothing", {{0, 0}}, {}, 8, 0x00},
        PackingCase{"ZeroBitsKeepPendingBits", {{3, 0b101}, {0, 0}}, {}, 5, 0xA0},
        PackingCase{"EightBitsStoreOneByte", {{8, 0xA5}}, {0xA5}, 8, 0x00},
        PackingCase{"SixteenBitsStoreHighByteFirst", {{16, 0xBEEF}}, {0xBE, 0xEF}, 8, 0x00},
        PackingCase{"SixteenBitsAfterFivePending", {{5, 0b10110}, {16, 0xBEEF}}, {0xB5, 0xF7}, 3, 0x78},
        PackingCase{"SingleBitsFillAByte", {{1, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {1, 0}, {1, 1}, {1, 0}}, {0xB2}, 8, 0x00},
        PackingCase{"TwelveBitsLeaveAHalfByte", {{12, 0xABC}}, {0xAB}, 4, 0xC0},
        PackingCase{"PendingBitsCompleteAByteExactly", {{3, 0b110}, {5, 0b10101}}, {0xD5}, 8, 0x00},
        PackingCase{"FlushWithNothingPendingStoresNothing", {{7, 0}}, {}, 1, 0x00},
        PackingCase{"FlushCompletesPendingBitsWithZeros", {{3, 0b101}, {7, 0}}, {0xA0}, 6, 0x00},
        PackingCase{"FlushAfterSevenPendingBits", {{7, 0x7F}, {7, 0}}, {0xFE}, 2, 0x00},
        PackingCase{"FlushAfterOnePendingBit", {{1, 1}, {7, 0}}, {0x80}, 8, 0x00}),
    [](const testing::TestParamInfo<PackingCase>& info) { return info.param.name; });

// A write whose bytes complete the output chunk suspends with the full chunk reported, and the
// resumed call (whatever arguments it carries) goes on at index 0 of the next chunk.
struct ChunkEdgeCase {
    const char* name;
    Write pending;                 // written before the chunk position is moved
    uint32_t chunkPos;             // where the chunk stands before the write
    Write write;
    int32_t tag;                   // resume tag of the suspension
    std::vector<uint8_t> tail;     // bytes at the end of the full chunk
    std::vector<uint8_t> next;     // bytes at the start of the next chunk
    uint8_t bitsFree;
    uint8_t bitBuffer;
};

class ChunkEdge : public testing::TestWithParam<ChunkEdgeCase> {};

TEST_P(ChunkEdge, SuspendsOnTheLastByteAndResumesAtIndexZero) {
    const ChunkEdgeCase& c = GetParam();
    EncoderRig rig;
    LZHCoderFrozen& e = *rig.engine;
    LZHEncoderState& state = rig.probe.Encoder();
    ASSERT_EQ(rig.probe.WriteBits(c.pending.count, c.pending.value), 0);
    state.chunkPos = c.chunkPos;

    ASSERT_NE(rig.probe.WriteBits(c.write.count, c.write.value), 0);
    EXPECT_EQ(rig.count, LZHEngine::OutputChunkSize);
    ASSERT_EQ(e.TagStack().Size(), 1);
    EXPECT_EQ(e.TagStack().At(0), c.tag);
    const std::vector<uint8_t> tail(rig.chunk.begin() + c.chunkPos, rig.chunk.end());
    EXPECT_EQ(Hex(tail), Hex(c.tail));

    std::fill(rig.chunk.begin(), rig.chunk.end(), 0xCC);
    rig.count = 0;
    ASSERT_EQ(rig.probe.WriteBits(16, 0xFFFF), 0) << "the resumed write uses its saved value";
    EXPECT_EQ(Hex(std::vector<uint8_t>(rig.chunk.begin(), rig.chunk.begin() + state.chunkPos)), Hex(c.next));
    EXPECT_EQ(state.bitsFree, c.bitsFree);
    EXPECT_EQ(state.bitBuffer, c.bitBuffer);
    EXPECT_TRUE(e.TagStack().Empty());
    EXPECT_TRUE(e.ValueStack().Empty());
    EXPECT_EQ(rig.count, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ChunkEdge,
    testing::Values(
        // The 32,769th byte suspends even when it is the last byte of the value.
        ChunkEdgeCase{"LastByteOfTheValue", {0, 0}, 32768, {8, 0x5A}, 1, {0x5A}, {}, 8, 0x00},
        // 111 pending, then 0x1234: 11100010 fills the chunk, 01000110 starts the next one.
        ChunkEdgeCase{"FirstOfTwoBytes", {3, 0b111}, 32768, {16, 0x1234}, 1, {0xE2}, {0x46}, 5, 0x80},
        ChunkEdgeCase{"SecondOfTwoBytes", {3, 0b111}, 32767, {16, 0x1234}, 2, {0xE2, 0x46}, {}, 5, 0x80},
        ChunkEdgeCase{"SecondByteEndsTheValue", {0, 0}, 32767, {16, 0xBEEF}, 2, {0xBE, 0xEF}, {}, 8, 0x00},
        ChunkEdgeCase{"FirstByteWithBitsLeftOver", {5, 0b10110}, 32768, {5, 0b10111}, 1, {0xB5}, {}, 6, 0xC0}),
    [](const testing::TestParamInfo<ChunkEdgeCase>& info) { return info.param.name; });

}  // namespace
