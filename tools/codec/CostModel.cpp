#include "tools/codec/CostModel.h"

#include <algorithm>
#include <cmath>

namespace codec {

namespace {

// The information content of each symbol, -log2 of its share, with one more occurrence
// counted for every symbol of the alphabet: a symbol the statistics never saw is then
// priced as rarer than any seen one, but not so dear that the parse would never try it (and
// so never learn its true price). A fractional cost separates choices that whole code lengths
// would tie. Bounded to what a Huffman code of the stream can spend: 1 to 16 bits.
void Price(const uint32_t* freq, int n, uint32_t* cost) {
    double total = 0;
    for (int s = 0; s < n; ++s) total += static_cast<double>(freq[s]) + 1;
    const double totalBits = std::log2(total);
    for (int s = 0; s < n; ++s) {
        const double bits = std::clamp(totalBits - std::log2(static_cast<double>(freq[s]) + 1), 1.0,
                                       static_cast<double>(MaxCodeLength));
        cost[s] = static_cast<uint32_t>(std::lround(bits * kCostUnitsPerBit));
    }
}

}  // namespace

void CostModel::FromStats(const BlockStats& stats, const MethodFormat& format) {
    Price(stats.symbols, SymbolCount, symbol);
    Price(stats.positions, format.positionCodes, positionCode);
    for (int c = 0; c < format.positionCodes; ++c) {
        positionCode[c] += kCostUnitsPerBit * static_cast<uint32_t>(PositionExtraBits(c));
    }
    for (int c = format.positionCodes; c < MaxPositionCodes; ++c) positionCode[c] = 1u << 20;
}

}  // namespace codec
