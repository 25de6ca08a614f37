// Match finder of the middle levels, for the optimal parse: a table of the newest position of
// every 3-byte hash gives the nearest 3-byte match in one step, and hash chains over 4 bytes
// give the longer ones. The chains of 4-byte strings are far shorter than those of 3-byte
// strings, so a bounded walk reaches much further back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/codec/MatchLength.h"

namespace codec {

inline uint32_t Hash4(const uint8_t* p, int bits) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - bits);
}

class DualHashFinder {
public:
    DualHashFinder(int windowBits, uint32_t maxDistance);

    // Enters pos (three bytes must follow it in the window; with fewer than four, only the
    // 3-byte table learns it).
    void Insert(const uint8_t* window, uint32_t pos, uint32_t limit);

    // Enters pos and stores its matches of increasing length, the nearest of each length seen,
    // in out; returns how many. Walks at most maxChain links; stops at niceLength.
    int FindAll(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain, uint32_t niceLength,
                Match* out);


    static constexpr int kHash3Bits = 14;
    static constexpr int kHash4Bits = 16;

private:
    uint32_t mask;
    uint32_t maxDistance;
    std::vector<uint32_t> head3;  // position + 1 of the newest entry of each 3-byte hash
    std::vector<uint32_t> head4;  // the same for 4-byte hashes, heads of the chains
    std::vector<uint32_t> prev;   // per window slot: the previous entry of its 4-byte chain
};

}  // namespace codec
