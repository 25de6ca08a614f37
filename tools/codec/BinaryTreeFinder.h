// Match finder of the strong levels: per 3-byte hash, a binary search tree of the window's
// positions ordered by the bytes that follow them, re-rooted at every new position. One
// descent finds the matches of every length and keeps the tree sorted; its depth is bounded.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/codec/MatchLength.h"

namespace codec {

class BinaryTreeFinder {
public:
    BinaryTreeFinder(int windowBits, uint32_t maxDistance);

    // Enters pos (three bytes must follow it) and stores its matches of increasing length in
    // out (each the nearest of its length seen on the way), up to limit bytes; returns how many.
    // A match of niceLength or more ends the search.
    int FindAll(const uint8_t* window, uint32_t pos, uint32_t limit, int maxDepth, uint32_t niceLength,
                Match* out) {
        return Advance<true>(window, pos, limit, maxDepth, niceLength, out);
    }

    // Enters pos without collecting matches.
    void Insert(const uint8_t* window, uint32_t pos, uint32_t limit, int maxDepth, uint32_t niceLength) {
        Advance<false>(window, pos, limit, maxDepth, niceLength, nullptr);
    }


    static constexpr int kHashBits = 16;

private:
    template <bool Collect>
    int Advance(const uint8_t* window, uint32_t pos, uint32_t limit, int maxDepth, uint32_t niceLength,
                Match* out);

    uint32_t mask;
    uint32_t maxDistance;
    std::vector<uint32_t> head;      // position + 1 of each hash's root, 0 for none
    std::vector<uint32_t> children;  // per window slot: the smaller and the greater subtree
};

}  // namespace codec
