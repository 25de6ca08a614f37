#include "tools/codec/BlockPlanner.h"


#include "tools/codec/BlockCode.h"

namespace codec {

namespace {

struct PlannedBlock {
    uint32_t end;  // the chunk after the block's last one
    BlockStats stats;
    uint64_t bits;
    int64_t joinSaving;  // bits saved by joining the next block to this one; < 0: none
    uint64_t joinedBits;
};

void PriceJoin(PlannedBlock& block, const PlannedBlock& next, const MethodFormat& format, BlockStats& scratch) {
    if (block.stats.items + next.stats.items > MaxBlockItems) {
        block.joinSaving = -1;
        return;
    }
    scratch = block.stats;
    scratch.Add(next.stats);
    block.joinedBits = EstimateBlockBits(scratch, format);
    block.joinSaving = static_cast<int64_t>(block.bits + next.bits) - static_cast<int64_t>(block.joinedBits);
}

}  // namespace

std::vector<uint32_t> PlanBlocks(const std::vector<Chunk>& chunks, const MethodFormat& format) {
    const size_t n = chunks.size();
    // The blocks stay in place; next links each to the one after it (n: none), and a joined
    // block's successor drops out of the chain.
    std::vector<PlannedBlock> blocks(n);
    std::vector<size_t> next(n);
    std::vector<size_t> previous(n);
    for (size_t i = 0; i < n; ++i) {
        blocks[i].end = static_cast<uint32_t>(i + 1);
        blocks[i].stats = chunks[i].stats;
        blocks[i].bits = EstimateBlockBits(chunks[i].stats, format);
        blocks[i].joinSaving = -1;
        next[i] = i + 1;
        previous[i] = i - 1;  // wraps for the first: never read
    }
    BlockStats scratch;
    for (size_t i = 0; i + 1 < n; ++i) PriceJoin(blocks[i], blocks[i + 1], format, scratch);
    for (;;) {
        size_t best = n;
        for (size_t i = 0; i < n; i = next[i]) {
            if (blocks[i].joinSaving > 0 && (best == n || blocks[i].joinSaving > blocks[best].joinSaving)) best = i;
        }
        if (best == n) break;
        PlannedBlock& joined = blocks[best];
        const size_t gone = next[best];
        joined.stats.Add(blocks[gone].stats);
        joined.bits = joined.joinedBits;
        joined.end = blocks[gone].end;
        next[best] = next[gone];
        joined.joinSaving = -1;
        if (next[best] < n) {
            previous[next[best]] = best;
            PriceJoin(joined, blocks[next[best]], format, scratch);
        }
        if (best > 0) PriceJoin(blocks[previous[best]], joined, format, scratch);
    }
    std::vector<uint32_t> ends;
    for (size_t i = 0; i < n; i = next[i]) ends.push_back(blocks[i].end);
    return ends;
}

}  // namespace codec
