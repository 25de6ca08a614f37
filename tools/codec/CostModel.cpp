#include "tools/codec/CostModel.h"

#include <algorithm>

#include "tools/codec/HuffmanCode.h"

namespace codec {

namespace {

// Lengths of a code for freq; a symbol the statistics never saw is priced a bit above the
// longest code, so the parse neither avoids it forever nor prefers it.
void Price(const uint32_t* freq, int n, uint32_t* cost) {
    uint8_t lengths[kSymbolCount];
    const int used = BuildCodeLengths(freq, n, kMaxCodeLength, lengths);
    uint32_t longest = 1;
    for (int s = 0; s < n; ++s) longest = std::max<uint32_t>(longest, lengths[s]);
    const uint32_t unseen = std::min<uint32_t>(longest + 2, kMaxCodeLength);
    for (int s = 0; s < n; ++s) {
        if (used < 2) {
            cost[s] = freq[s] != 0 ? 1 : unseen;
        } else {
            cost[s] = lengths[s] != 0 ? lengths[s] : unseen;
        }
    }
}

}  // namespace

void CostModel::FromStats(const BlockStats& stats, const MethodFormat& format) {
    Price(stats.symbols, kSymbolCount, symbol);
    Price(stats.positions, format.positionCodes, positionCode);
    for (int c = 0; c < format.positionCodes; ++c) positionCode[c] += static_cast<uint32_t>(PositionExtraBits(c));
    for (int c = format.positionCodes; c < kMaxPositionCodes; ++c) positionCode[c] = 1u << 20;
}

}  // namespace codec
