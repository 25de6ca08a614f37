#include "tools/codec/BinaryTreeFinder.h"

#include <algorithm>

namespace codec {

BinaryTreeFinder::BinaryTreeFinder(int windowBits, uint32_t maxDistance)
    : mask((uint32_t{1} << windowBits) - 1),
      maxDistance(maxDistance),
      head(size_t{1} << kHashBits, 0),
      children(size_t{2} << windowBits, 0) {}

template <bool Collect>
int BinaryTreeFinder::Advance(const uint8_t* window, uint32_t pos, uint32_t limit, int maxDepth,
                              uint32_t niceLength, Match* out) {
    const uint32_t h = Hash3(window + pos, kHashBits);
    uint32_t node = head[h];
    head[h] = pos + 1;
    // The new position becomes the root: the old tree is split along the descent into the
    // positions whose bytes sort below the new one (hung on smaller) and above it (greater).
    uint32_t* smaller = &children[2 * (pos & mask)];
    uint32_t* greater = smaller + 1;
    if (niceLength > limit) niceLength = limit;
    const uint8_t* here = window + pos;
    uint32_t smallerLength = 0;  // common length with every node on the smaller side
    uint32_t greaterLength = 0;
    uint32_t bestLength = 0;
    int found = 0;
    for (int depth = maxDepth;; --depth) {
        if (node == 0 || pos - (node - 1) > maxDistance || depth == 0) {
            *smaller = 0;
            *greater = 0;
            return found;
        }
        const uint32_t at = node - 1;
        const uint8_t* there = window + at;
        uint32_t length = std::min(smallerLength, greaterLength);
        if (there[length] == here[length]) {
            length = CommonLength(here, there, length + 1, limit);
            if (Collect && length > bestLength) {
                bestLength = length;
                if (length >= 3) out[found++] = {length, pos - at};
            }
            if (length >= niceLength) {
                // Equal as far as we look: the node's subtrees become the new root's.
                uint32_t* nodeChildren = &children[2 * (at & mask)];
                *smaller = nodeChildren[0];
                *greater = nodeChildren[1];
                return found;
            }
        }
        uint32_t* nodeChildren = &children[2 * (at & mask)];
        if (there[length] < here[length]) {
            *smaller = node;
            smaller = &nodeChildren[1];
            node = *smaller;
            smallerLength = length;
        } else {
            *greater = node;
            greater = &nodeChildren[0];
            node = *greater;
            greaterLength = length;
        }
    }
}

template int BinaryTreeFinder::Advance<true>(const uint8_t*, uint32_t, uint32_t, int, uint32_t, Match*);
template int BinaryTreeFinder::Advance<false>(const uint8_t*, uint32_t, uint32_t, int, uint32_t, Match*);


}  // namespace codec
