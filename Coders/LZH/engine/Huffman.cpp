// Huffman code construction for one block: code lengths limited to 16 bits and canonical code
// values. The result depends only on the frequencies, ties included, so a block always gives
// the same bits: the heap starts in ascending symbol order, SiftDown prefers the left child and
// the parent on equal weights, and every merge puts the new node at the top of the heap.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

#include <algorithm>

#include "Coders/LZH/format/CanonicalCode.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

// A tree over at most 510 leaves is at most 509 levels deep.
constexpr int MaxTreeDepth = SymbolCount - 1;

}  // namespace

// Builds the code for the n symbols whose frequencies are freq[0..n-1]; freq[n..2n-2] receives
// the weights of the internal nodes. Returns the root (n or more), or, when fewer than two
// symbols are used, that symbol (or 0) with every length 0 and its code 0.
int LZHCoderFrozen::BuildHuffmanCode(int n, uint16_t* freq, uint8_t* lengths, uint16_t* codes) {
    encoder.leafLimit = n;
    encoder.heapFreq = freq;
    encoder.heapSize = 0;
    encoder.heap[1] = 0;
    for (int s = 0; s < n; ++s) {
        lengths[s] = 0;
        if (freq[s] != 0) encoder.heap[++encoder.heapSize] = s;
    }
    if (encoder.heapSize < 2) {
        codes[encoder.heap[1]] = 0;
        return encoder.heap[1];
    }

    for (int i = encoder.heapSize / 2; i >= 1; --i) SiftDown(i);

    // The leaves are listed in codes in the order they leave the heap, least frequent first.
    encoder.sortCursor = codes;
    int nextNode = n;
    int k = n;
    while (encoder.heapSize > 1) {
        const int i = encoder.heap[1];
        if (i < n) *encoder.sortCursor++ = static_cast<uint16_t>(i);
        encoder.heap[1] = encoder.heap[encoder.heapSize--];
        SiftDown(1);
        const int j = encoder.heap[1];
        if (j < n) *encoder.sortCursor++ = static_cast<uint16_t>(j);
        k = nextNode++;
        freq[k] = static_cast<uint16_t>(freq[i] + freq[j]);
        encoder.heap[1] = k;
        SiftDown(1);
        encoder.leftChild[k] = static_cast<uint16_t>(i);
        encoder.rightChild[k] = static_cast<uint16_t>(j);
    }

    encoder.sortCursor = codes;
    AssignCodeLengths(k, lengths);
    AssignCanonicalCodes(n, lengths, codes);
    return k;
}

// Restores the min-heap order below entry i by the frequencies of the build in progress.
void LZHCoderFrozen::SiftDown(int i) {
    const int x = encoder.heap[i];
    while (2 * i <= encoder.heapSize) {
        int j = 2 * i;
        if (j < encoder.heapSize && encoder.heapFreq[encoder.heap[j]] > encoder.heapFreq[encoder.heap[j + 1]]) ++j;
        if (encoder.heapFreq[x] <= encoder.heapFreq[encoder.heap[j]]) break;
        encoder.heap[i] = encoder.heap[j];
        i = j;
    }
    encoder.heap[i] = x;
}

// Counts the leaves below node into depthCount by their depth, leaves deeper than 16 at 16.
// The walk is iterative (a tree can be 509 levels deep): right subtrees wait on a local stack
// while the left ones are walked, which visits the leaves in the same order as a recursion.
void LZHCoderFrozen::CountLeafDepths(int node) {
    struct PendingSubtree {
        uint16_t node;
        int16_t depth;
    };
    // Entries on the stack have strictly increasing depths, so it never holds more than the
    // tree is deep.
    PendingSubtree pending[MaxTreeDepth + 1];
    int pendingCount = 0;
    const int16_t startDepth = encoder.depth;

    for (;;) {
        if (node < encoder.leafLimit) {
            ++encoder.depthCount[encoder.depth < MaxCodeLength ? encoder.depth : MaxCodeLength];
            if (pendingCount == 0) break;
            --pendingCount;
            node = pending[pendingCount].node;
            encoder.depth = pending[pendingCount].depth;
        } else {
            ++encoder.depth;
            pending[pendingCount++] = {encoder.rightChild[node], encoder.depth};
            node = encoder.leftChild[node];
        }
    }
    encoder.depth = startDepth;
}

// Limits the code of the tree below root to 16 bits and hands the lengths out along the leaf
// list at sortCursor: the least frequent leaves get the longest codes.
void LZHCoderFrozen::AssignCodeLengths(int root, uint8_t* lengths) {
    std::fill_n(encoder.depthCount, MaxCodeLength + 1, uint16_t{0});
    CountLeafDepths(root);
    // Leaves deeper than 16 were counted at 16, which overfills the code.
    LimitLengthCounts(encoder.depthCount, MaxCodeLength);

    for (int length = MaxCodeLength; length >= 1; --length) {
        for (int c = encoder.depthCount[length]; c > 0; --c) {
            lengths[*encoder.sortCursor++] = static_cast<uint8_t>(length);
        }
    }
}

// Canonical codes: the codes of one length are consecutive, in ascending symbol order, and
// shorter codes come first. Unused symbols (length 0) get no code.
void LZHCoderFrozen::AssignCanonicalCodes(int n, const uint8_t* lengths, uint16_t* codes) {
    LZHFormat::AssignCanonicalCodes(encoder.depthCount, lengths, n, codes);
}
