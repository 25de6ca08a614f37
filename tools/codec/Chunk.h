// The items a parser produced for one segment of the input, with their statistics.
#pragma once

#include <vector>

#include "tools/codec/BlockCode.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

struct Chunk {
    std::vector<Item> items;
    BlockStats stats;

    void Clear() {
        items.clear();
        stats.Clear();
    }
    void Literal(uint8_t byte) {
        items.push_back(LiteralItem(byte));
        stats.Add(items.back());
    }
    void Match(uint32_t length, uint32_t distance) {
        items.push_back(MatchItem(static_cast<int>(length), distance));
        stats.Add(items.back());
    }
};

}  // namespace codec
