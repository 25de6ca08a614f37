// Deterministic pseudo-random items for long streams: literals from a small alphabet and
// matches of every length at positions across the whole dictionary (some reaching before the
// start), cut into blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "StreamBuilder.h"

namespace decoder_test {

// literalEighths: the share of literals among the items (of 8); alphabet: literal values used.
inline std::vector<Block> RandomBlocks(uint32_t seed, int method, size_t outputBytes, size_t itemsPerBlock,
                                       uint32_t literalEighths = 3, uint32_t alphabet = 20) {
    std::mt19937 rng(seed);
    const int largest = (1 << LZHFormat::Methods[method - 4].dictBits) - 1;
    std::vector<Block> blocks(1);
    size_t produced = 0;
    while (produced < outputBytes) {
        if (blocks.back().items.size() == itemsPerBlock) blocks.emplace_back();
        const uint32_t roll = rng() % 8;
        if (roll < literalEighths) {
            blocks.back().items.push_back(Literal(static_cast<uint8_t>(' ' + rng() % alphabet)));
            ++produced;
            continue;
        }
        int length = 3 + static_cast<int>(rng() % 30);
        if (roll == 7) length = 3 + static_cast<int>(rng() % 254);
        int position = static_cast<int>(rng() % 64);
        if (roll >= 5) position = static_cast<int>(rng() % static_cast<uint32_t>(largest + 1));
        blocks.back().items.push_back(Match(length, position));
        produced += static_cast<size_t>(length);
    }
    return blocks;
}

inline size_t TotalItems(const std::vector<Block>& blocks) {
    size_t n = 0;
    for (const Block& b : blocks) n += b.items.size();
    return n;
}

}  // namespace decoder_test
