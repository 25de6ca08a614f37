#include "tools/codec/BlockSplitter.h"

namespace codec {

BlockSplitter::BlockSplitter(const MethodFormat& format, BitWriter& out) : format(format), out(out) {
    items.reserve(kMaxBlockItems);
}

void BlockSplitter::AddChunk(const Item* chunk, uint32_t count, const BlockStats& chunkStats) {
    if (count == 0) return;
    if (!items.empty()) {
        if (items.size() + count > kMaxBlockItems) {
            WritePending(false);
        } else {
            BlockStats joined = stats;
            joined.Add(chunkStats);
            const uint64_t joinedBits = EstimateBlockBits(joined, format);
            const uint64_t chunkBits = EstimateBlockBits(chunkStats, format);
            if (pendingBits + chunkBits < joinedBits) {
                WritePending(false);
                pendingBits = chunkBits;
            } else {
                pendingBits = joinedBits;
            }
        }
    }
    if (items.empty()) pendingBits = EstimateBlockBits(chunkStats, format);
    items.insert(items.end(), chunk, chunk + count);
    stats.Add(chunkStats);
}

void BlockSplitter::WritePending(bool last) {
    BuildBlockCode(stats, format, code);
    // A stream that ends exactly at a byte boundary after a code of zero bits (a one-value
    // position or symbol code) loses its last item in some readers, which look for a bit beyond
    // the end even then; others refuse a byte more. Longer tables move the end into a byte.
    if (last && (out.TotalBits() + BlockBits(stats, code, format)) % 8 == 0) NudgeLength(code, format);
    WriteBlock(out, items.data(), static_cast<uint32_t>(items.size()), code, format);
    items.clear();
    stats.Clear();
    pendingBits = 0;
    wroteBlock = true;
}

void BlockSplitter::Finish() {
    if (!items.empty() || !wroteBlock) WritePending(true);
    out.PadToByte();
}

}  // namespace codec
