// Estimated cost of each literal, match length and match position, in sixteenths of a bit,
// taken from the statistics of a parse. The optimal parse prices its choices with it.
#pragma once

#include <cstdint>

#include "tools/codec/BlockCode.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

// Costs are counted in these units per bit.
inline constexpr uint32_t kCostUnitsPerBit = 16;

struct CostModel {
    uint32_t symbol[SymbolCount];
    uint32_t positionCode[MaxPositionCodes];  // the code and its extra bits

    void FromStats(const BlockStats& stats, const MethodFormat& format);

    uint32_t Literal(uint8_t byte) const { return symbol[byte]; }
    uint32_t Length(uint32_t length) const { return symbol[MatchSymbol(static_cast<int>(length))]; }
    uint32_t Distance(uint32_t distance) const { return positionCode[PositionCode(distance - 1)]; }
};

}  // namespace codec
