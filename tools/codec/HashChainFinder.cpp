/*
 * Links positions with equal 3-byte hashes into chains, newest first, and walks them for matches.
 * Both searches share WalkChain and differ only in what they do with each longer match. They enter
 * pos themselves, so Insert is for positions that are not searched.
 */
#include "tools/codec/HashChainFinder.h"

#include "tools/codec/StreamFormat.h"

namespace codec {

HashChainFinder::HashChainFinder(int windowBits, uint32_t maxDistance)
    : mask((uint32_t{1} << windowBits) - 1),
      maxDistance(maxDistance),
      head(size_t{1} << kHashBits, 0),
      prev(size_t{1} << windowBits, 0) {}

// Enters pos and walks its chain, handing each match longer than every one before it to
// longer, nearest first for each length.
template <typename OnLonger>
void HashChainFinder::WalkChain(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain,
                                uint32_t niceLength, OnLonger longer) {
    const uint32_t h = Hash3(window + pos, kHashBits);
    // The old head is saved before pos replaces it, so the walk starts at an earlier position.
    uint32_t candidate = head[h];
    prev[pos & mask] = candidate;
    head[h] = pos + 1;

    // Ends the walk once a match fills limit. With limit 3 and niceLength 32, a 3-byte match stops
    // it before index 3 is compared.
    if (niceLength > limit) niceLength = limit;
    const uint8_t* here = window + pos;
    uint32_t bestLength = MatchThreshold - 1;
    for (int chain = maxChain; candidate != 0 && chain > 0; --chain) {
        const uint32_t at = candidate - 1;
        const uint32_t distance = pos - at;
        if (distance > maxDistance) break;
        const uint8_t* there = window + at;
        if (there[bestLength] == here[bestLength] && there[0] == here[0] && there[1] == here[1]) {
            // The first two bytes were just checked, so counting starts at 2.
            const uint32_t length = CommonLength(here, there, 2, limit);
            if (length > bestLength) {
                bestLength = length;
                longer(Match{length, distance});
                if (length >= niceLength) break;
            }
        }
        candidate = prev[at & mask];
    }
}

Match HashChainFinder::FindLongest(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain,
                                   uint32_t niceLength) {
    Match best;
    // Each match reported is longer than the last, so the final assignment holds the longest. With
    // none, best keeps its initial value.
    WalkChain(window, pos, limit, maxChain, niceLength, [&best](Match m) { best = m; });
    return best;
}

int HashChainFinder::FindAll(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain,
                             uint32_t niceLength, Match* out) {
    int found = 0;
    // out needs room for one entry per length from MatchThreshold to limit.
    WalkChain(window, pos, limit, maxChain, niceLength, [&](Match m) { out[found++] = m; });
    return found;
}

}  // namespace codec
