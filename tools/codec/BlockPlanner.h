// Chooses the blocks of a piece once its whole parse is known. The parse hands over its items
// in chunks (one per segment), and each chunk starts as a block of its own. Then, again and
// again, the two neighbouring blocks whose union saves the most bits are joined, each block
// priced exactly as it would be written (its own codes and tables), until no union saves
// anything or would pass the 16-bit item count.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/codec/Chunk.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

// Returns, for each block in order, the index of the chunk after its last one.
std::vector<uint32_t> PlanBlocks(const std::vector<Chunk>& chunks, const MethodFormat& format);

}  // namespace codec
