// Faults caught: a writer that loses, repeats or reorders bits when the output chunk fills in
// the middle of its work — a wrong resume tag, a saved value popped in the wrong order, a
// progress member recomputed on resume, a table or item restarted instead of continued.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <set>
#include <vector>

#include "EncoderHarness.h"

namespace {

using namespace encoder_test;

// A mix of literals and matches whose tables use every form: literal gaps give zero runs of
// 1, 2, 4, 19, 29 and more; position bit lengths are spread geometrically, so the position
// code has long lengths; match lengths cover short and long symbols.
std::vector<Item> SkewedItems(size_t count, uint32_t seed) {
    static const uint8_t literals[] = {0, 2, 5, 10, 30, 60, 61, 62, 100, 101};
    std::mt19937 random(seed);
    std::vector<Item> items;
    items.reserve(count);
    while (items.size() < count) {
        if (random() % 3 == 0) {
            const int length = 3 + static_cast<int>(random() % 4 == 0 ? random() % 254 : random() % 8);
            const int bits = std::min(14, __builtin_ctz(static_cast<unsigned>(random()) | 0x8000u));
            const uint32_t position = bits == 0 ? 0 : (1u << (bits - 1)) + random() % (1u << (bits - 1));
            items.push_back(Match(length, static_cast<uint16_t>(position)));
        } else {
            items.push_back(Literal(literals[__builtin_ctz(static_cast<unsigned>(random()) | 0x200u) % 10]));
        }
    }
    return items;
}

// Literals of every value and matches of every length and position: a stream of about 12
// bits per item, whose blocks fill many chunks.
std::vector<Item> UniformItems(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Item> items;
    items.reserve(count);
    while (items.size() < count) {
        if (random() % 4 == 0) {
            items.push_back(Match(3 + static_cast<int>(random() % 254), static_cast<uint16_t>(random() % 16383)));
        } else {
            items.push_back(Literal(static_cast<uint8_t>(random())));
        }
    }
    return items;
}

// Encodes the items after `prefixBits` bits of a fixed pattern, with the first chunk starting
// at `firstChunkIndex`.
std::vector<uint8_t> EncodeShifted(const std::vector<Item>& items, int prefixBits, uint32_t firstChunkIndex,
                                   std::vector<std::vector<int32_t>>* chains = nullptr,
                                   int* suspensionsWhileBuffering = nullptr) {
    EncoderRig rig;
    rig.StartChunkAt(firstChunkIndex);
    rig.Drive([&] { return rig.probe.WriteBits(prefixBits, static_cast<uint16_t>(0x5A >> (8 - prefixBits))); });
    rig.Buffer(items);
    if (suspensionsWhileBuffering != nullptr) *suspensionsWhileBuffering = rig.suspensions;
    std::vector<uint8_t> bytes = rig.Finish();
    if (chains != nullptr) chains->insert(chains->end(), rig.suspendedChains.begin(), rig.suspendedChains.end());
    return bytes;
}

// Which resume points the suspensions went through, routine by routine.
struct ResumeCoverage {
    std::set<int32_t> writeBits, finish, writeBlock, symbolLengths, auxLengths, emitPosition;

    void Add(const std::vector<int32_t>& chain) {
        // Innermost first: WriteBits, [a table or item writer], WriteBlock, FinishEncoding.
        writeBits.insert(chain.front());
        finish.insert(chain.back());
        if (chain.size() < 3) return;
        const int32_t blockTag = chain[chain.size() - 2];
        writeBlock.insert(blockTag);
        if (chain.size() < 4) return;
        if (blockTag == 5) symbolLengths.insert(chain[1]);
        if (blockTag == 2 || blockTag == 10) auxLengths.insert(chain[1]);
        if (blockTag == 14) emitPosition.insert(chain[1]);
    }
};

std::set<int32_t> Range(int32_t first, int32_t last) {
    std::set<int32_t> tags;
    for (int32_t t = first; t <= last; ++t) tags.insert(t);
    return tags;
}

// Every byte of these streams, at every bit alignment, is made the last byte of a chunk: the
// stream must come out exactly as it does without any suspension. Together the streams reach
// every resume point of every writer.
TEST(ChunkSuspension, ChunkFullAtAnyByteGivesTheSameStream) {
    const std::vector<std::vector<Item>> streams = {
        SkewedItems(1500, 7),
        std::vector<Item>(10, Literal(65)),                    // one symbol, one position code
        {Literal(0), Literal(1), Literal(1), Literal(0)},      // one length-code symbol
        {Match(3, 0)},
    };
    ResumeCoverage coverage;
    for (size_t s = 0; s < streams.size(); ++s) {
        for (int prefixBits = 0; prefixBits < 8; ++prefixBits) {
            SCOPED_TRACE("stream " + std::to_string(s) + ", prefix bits " + std::to_string(prefixBits));
            const std::vector<uint8_t> reference = EncodeShifted(streams[s], prefixBits, 0);
            ASSERT_LT(reference.size(), LZHEngine::OutputChunkSize);
            for (size_t fill = 1; fill <= reference.size(); ++fill) {
                std::vector<std::vector<int32_t>> chains;
                const std::vector<uint8_t> bytes = EncodeShifted(
                    streams[s], prefixBits, static_cast<uint32_t>(LZHEngine::OutputChunkSize - fill), &chains);
                ASSERT_EQ(bytes, reference) << "chunk full after " << fill << " bytes";
                ASSERT_EQ(chains.size(), 1u);
                coverage.Add(chains[0]);
            }
        }
    }
    EXPECT_EQ(coverage.writeBits, Range(1, 2));
    EXPECT_EQ(coverage.finish, Range(1, 2));
    EXPECT_EQ(coverage.writeBlock, Range(1, 15));
    EXPECT_EQ(coverage.symbolLengths, Range(1, 10));
    EXPECT_EQ(coverage.auxLengths, Range(1, 4));
    EXPECT_EQ(coverage.emitPosition, Range(1, 2));
}

// A long run of items fills many chunks at unplanned points, also while BufferItem writes a
// full buffer. Moving the first chunk boundary moves every later one: all runs give the same
// bytes, and the stream reads back to the items.
TEST(ChunkSuspension, LongItemSequenceSurvivesManySuspensions) {
    const std::vector<Item> items = UniformItems(200000, 99);
    std::vector<std::vector<int32_t>> chains;
    int whileBuffering = 0;
    const std::vector<uint8_t> reference = EncodeShifted(items, 0, 0, &chains, &whileBuffering);
    EXPECT_GE(chains.size(), 5u);
    EXPECT_GE(whileBuffering, 3) << "chunks must also fill while BufferItem writes a full buffer";

    for (uint32_t firstIndex : {1u, 4097u, 20000u, 32768u}) {
        EXPECT_TRUE(EncodeShifted(items, 0, firstIndex) == reference) << "first chunk at " << firstIndex;
    }

    const ParsedStream parsed = ParseStream(reference, items.size());
    EXPECT_GE(parsed.blocks.size(), 10u);
    ASSERT_EQ(parsed.items.size(), items.size());
    EXPECT_TRUE(parsed.items == items) << "items do not read back";
}

}  // namespace
