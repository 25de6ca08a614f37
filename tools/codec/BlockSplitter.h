// Gathers the items of the parse, chunk by chunk, into blocks and writes each block once it is
// complete. A chunk joins the pending block unless the two cost fewer bits as blocks of their
// own (each with its own codes and tables), or the block would pass the 16-bit item count.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/codec/BitWriter.h"
#include "tools/codec/BlockCode.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

class BlockSplitter {
public:
    BlockSplitter(const MethodFormat& format, BitWriter& out);

    void AddChunk(const Item* items, uint32_t count, const BlockStats& stats);

    // Hands over the pending block, unwritten (it may be the stream's last block).
    void TakePending(std::vector<Item>& items, BlockStats& stats);

private:
    void WritePending();

    MethodFormat format;
    BitWriter& out;
    std::vector<Item> items;
    BlockStats stats;
    uint64_t pendingBits = 0;  // EstimateBlockBits of the pending block
    BlockCode code;
};

// For the stream's last block, about to be written to out with code: a stream that ends
// exactly at a byte boundary after a code of zero bits (a one-value position or symbol code)
// loses its last item in some readers, which look for a bit beyond the end even then; others
// refuse a byte more. Longer tables then move the end into the last byte.
void LengthenEndingBlock(const BitWriter& out, const BlockStats& stats, BlockCode& code,
                         const MethodFormat& format);

}  // namespace codec
