/*
 * Keeps two indexes of past positions: the newest one for each 3-byte hash, and chains through
 * prev for 4-byte hashes. FindAll enters pos while it searches, so each position goes through
 * either Insert or FindAll, once and in rising order. Entering one twice would link its chain slot
 * to itself.
 */
#include "tools/codec/DualHashFinder.h"

#include "tools/codec/StreamFormat.h"

namespace codec {

DualHashFinder::DualHashFinder(int windowBits, uint32_t maxDistance)
    : mask((uint32_t{1} << windowBits) - 1),
      maxDistance(maxDistance),
      head3(size_t{1} << kHash3Bits, 0),
      head4(size_t{1} << kHash4Bits, 0),
      prev(size_t{1} << windowBits, 0) {}

void DualHashFinder::Insert(const uint8_t* window, uint32_t pos, uint32_t limit) {
    head3[Hash3(window + pos, kHash3Bits)] = pos + 1;
    if (limit >= 4) {
        const uint32_t h = Hash4(window + pos, kHash4Bits);
        prev[pos & mask] = head4[h];
        head4[h] = pos + 1;
    }
}

int DualHashFinder::FindAll(const uint8_t* window, uint32_t pos, uint32_t limit, int maxChain,
                            uint32_t niceLength, Match* out) {
    const uint8_t* here = window + pos;
    if (niceLength > limit) niceLength = limit;
    int found = 0;
    uint32_t bestLength = MatchThreshold - 1;

    // The newest position with the same three bytes is the nearest 3-byte match there is.
    uint32_t& slot3 = head3[Hash3(here, kHash3Bits)];
    // Read before the slot is overwritten, or pos would find itself.
    const uint32_t candidate3 = slot3;
    slot3 = pos + 1;
    if (candidate3 != 0 && pos - (candidate3 - 1) <= maxDistance) {
        const uint8_t* there = window + candidate3 - 1;
        // Different strings can share a hash, so the bytes decide.
        if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
            bestLength = CommonLength(here, there, 3, limit);
            out[found++] = {bestLength, pos - (candidate3 - 1)};
        }
    }
    if (limit < 4) return found;

    const uint32_t h = Hash4(here, kHash4Bits);
    uint32_t candidate = head4[h];
    prev[pos & mask] = candidate;
    head4[h] = pos + 1;
    // Returns only after pos is linked, so later searches can still reach it.
    if (bestLength >= niceLength) return found;
    for (int chain = maxChain; candidate != 0 && chain > 0; --chain) {
        const uint32_t at = candidate - 1;
        const uint32_t distance = pos - at;
        // Chains run from newest to oldest, so the remaining candidates are further away still.
        if (distance > maxDistance) break;
        const uint8_t* there = window + at;
        // A longer match must also agree at this byte, which rejects most candidates cheaply. The
        // index stays below limit because niceLength was capped to it.
        if (there[bestLength] == here[bestLength]) {
            const uint32_t length = CommonLength(here, there, 0, limit);
            if (length > bestLength) {
                bestLength = length;
                // Only strictly longer matches are stored, so a farther one of equal length is
                // dropped.
                out[found++] = {length, distance};
                if (length >= niceLength) break;
            }
        }
        candidate = prev[at & mask];
    }
    return found;
}


}  // namespace codec
