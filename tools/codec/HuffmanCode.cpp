#include "tools/codec/HuffmanCode.h"

#include "Coders/LZH/format/CanonicalCode.h"

#include <algorithm>
#include <array>

namespace codec {

namespace {

constexpr int kLargestAlphabet = 512;

}  // namespace

int BuildCodeLengths(const uint32_t* freq, int n, int maxLength, uint8_t* lengths) {
    // Used symbols sorted by frequency, then symbol: the order the lengths are handed out in.
    // A stable radix sort on the frequency's bytes, lowest first, of the symbols in order.
    std::array<uint16_t, kLargestAlphabet> sorted;
    std::array<uint16_t, kLargestAlphabet> scratch;
    int used = 0;
    uint32_t largest = 0;
    for (int s = 0; s < n; ++s) {
        lengths[s] = 0;
        if (freq[s] != 0) {
            sorted[used++] = static_cast<uint16_t>(s);
            largest = std::max(largest, freq[s]);
        }
    }
    if (used < 2) return used;
    for (int shift = 0; shift < 32 && (largest >> shift) != 0; shift += 8) {
        std::array<uint32_t, 257> start{};
        for (int i = 0; i < used; ++i) ++start[((freq[sorted[i]] >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (int i = 0; i < used; ++i) scratch[start[(freq[sorted[i]] >> shift) & 0xFF]++] = sorted[i];
        sorted = scratch;
    }

    // Two-queue construction: leaves in sorted order, internal nodes in order of creation
    // (their weights never decrease). A leaf wins a tie.
    std::array<uint64_t, 2 * kLargestAlphabet> weight;
    std::array<uint16_t, 2 * kLargestAlphabet> parent;
    for (int i = 0; i < used; ++i) weight[i] = freq[sorted[i]];
    int nextLeaf = 0;
    int nextInner = used;
    const auto takeSmallest = [&](int innerEnd) {
        if (nextLeaf < used && (nextInner >= innerEnd || weight[nextLeaf] <= weight[nextInner])) {
            return nextLeaf++;
        }
        return nextInner++;
    };
    for (int k = used; k < 2 * used - 1; ++k) {
        const int a = takeSmallest(k);
        const int b = takeSmallest(k);
        weight[k] = weight[a] + weight[b];
        parent[a] = static_cast<uint16_t>(k);
        parent[b] = static_cast<uint16_t>(k);
    }
    // Depths from the root down; leaves deeper than the limit are counted at the limit.
    std::array<uint16_t, 2 * kLargestAlphabet> depth;
    const int root = 2 * used - 2;
    depth[root] = 0;
    std::array<uint32_t, 32> count{};
    for (int k = root - 1; k >= 0; --k) {
        depth[k] = static_cast<uint16_t>(depth[parent[k]] + 1);
        if (k < used) ++count[std::min<int>(depth[k], maxLength)];
    }
    // Clamping may have made the code overfull.
    LZHFormat::LimitLengthCounts(count.data(), maxLength);
    // The least frequent symbols get the longest codes.
    int i = 0;
    for (int len = maxLength; len >= 1; --len) {
        for (uint32_t c = 0; c < count[len]; ++c) lengths[sorted[i++]] = static_cast<uint8_t>(len);
    }
    return used;
}

}  // namespace codec
