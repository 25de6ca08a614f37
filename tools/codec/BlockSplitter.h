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

    // Writes the pending block (an empty block when the stream has none at all) and pads the
    // last byte.
    void Finish();

private:
    void WritePending(bool last);

    MethodFormat format;
    BitWriter& out;
    std::vector<Item> items;
    BlockStats stats;
    uint64_t pendingBits = 0;  // EstimateBlockBits of the pending block
    bool wroteBlock = false;
    BlockCode code;
};

}  // namespace codec
