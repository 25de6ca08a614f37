/*
 * Compares, for each chunk, the estimated bits of two separate blocks with those of one joined
 * block, and writes the pending block when splitting is cheaper. The items, their statistics and
 * their price change together. The last block stays pending until TakePending hands it over.
 */
#include "tools/codec/BlockSplitter.h"

namespace codec {

BlockSplitter::BlockSplitter(const MethodFormat& format, BitWriter& out) : format(format), out(out) {
    items.reserve(kMaxBlockItems);
}

void BlockSplitter::AddChunk(const Item* chunk, uint32_t count, const BlockStats& chunkStats) {
    if (count == 0) return;
    const uint64_t chunkBits = EstimateBlockBits(chunkStats, format);
    if (items.empty()) {
        pendingBits = chunkBits;
    } else if (items.size() + count > kMaxBlockItems) {
        WritePending();
        pendingBits = chunkBits;
    } else {
        BlockStats joined = stats;
        joined.Add(chunkStats);
        const uint64_t joinedBits = EstimateBlockBits(joined, format);
        // A tie joins: with 1000 bits pending and a chunk of 500, a joined size of 1500 keeps one
        // block and 1501 splits.
        if (pendingBits + chunkBits < joinedBits) {
            WritePending();
            pendingBits = chunkBits;
        } else {
            pendingBits = joinedBits;
        }
    }
    items.insert(items.end(), chunk, chunk + count);
    stats.Add(chunkStats);
}

void BlockSplitter::WritePending() {
    BuildBlockCode(stats, format, code);
    WriteBlock(out, items.data(), static_cast<uint32_t>(items.size()), code, format);
    items.clear();
    stats.Clear();
    pendingBits = 0;
}

void BlockSplitter::TakePending(std::vector<Item>& pendingItems, BlockStats& pendingStats) {
    pendingItems = items;
    pendingStats = stats;
    items.clear();
    stats.Clear();
    pendingBits = 0;
}

void LengthenEndingBlock(const BitWriter& out, const BlockStats& stats, BlockCode& code,
                         const MethodFormat& format) {
    // Earlier blocks must already be in out: 100 bits there and a block of 60 make 160, a multiple
    // of 8, so the tables grow.
    if ((out.TotalBits() + BlockBits(stats, code, format)) % 8 == 0) NudgeLength(code, format);
}

}  // namespace codec
