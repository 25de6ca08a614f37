// Match finder of the fast levels: a hash table of the last position of every 3-byte hash and,
// per window slot, the previous position with the same hash. A search walks at most a given
// number of links, so the work per byte is bounded.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/codec/MatchLength.h"

namespace codec {

class HashChainFinder {
public:
    HashChainFinder(int windowBits, uint32_t maxDistance);

    // Enters pos (three bytes must follow it in the window).
    void Insert(const uint8_t* window, uint32_t pos) {
        const uint32_t h = Hash3(window + pos, kHashBits);
        prev[pos & mask] = head[h];
        head[h] = pos + 1;
    }

    // Enters pos and returns its longest match of at least MatchThreshold bytes within limit bytes,
    // the nearest of equal length; stops at niceLength or after maxChain candidates.
    Match FindLongest(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain, uint32_t niceLength);

    // Enters pos and stores its matches of increasing length (nearest first for each length)
    // in out; returns how many.
    int FindAll(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain, uint32_t niceLength,
                Match* out);

    static constexpr int kHashBits = 16;

private:
    template <typename OnLonger>
    void WalkChain(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain,
                   uint32_t niceLength, OnLonger longer);

    uint32_t mask;
    uint32_t maxDistance;
    std::vector<uint32_t> head;  // position + 1 of the newest entry of each hash, 0 for none
    std::vector<uint32_t> prev;  // per window slot: position + 1 of the previous entry
};

}  // namespace codec
