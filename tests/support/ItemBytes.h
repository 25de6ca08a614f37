// The bytes a list of literal and match items stands for, as a decoder must reproduce them:
// a match copies from that many bytes back, and positions before the start copy the spaces
// the window starts with. Shared by the tests that build streams from items.
#pragma once

#include <cstdint>
#include <vector>

#include "Coders/LZH/engine/EngineParameters.h"

namespace test_support {

// Item: any type with `symbol` (0-255 literal, from FirstMatchSymbol a match of length
// symbol - MatchSymbolOffset) and `position` (distance - 1).
template <typename Item>
void AppendItemBytes(const std::vector<Item>& items, std::vector<uint8_t>& bytes) {
    for (const Item& item : items) {
        if (item.symbol < LZHFormat::FirstMatchSymbol) {
            bytes.push_back(static_cast<uint8_t>(item.symbol));
            continue;
        }
        const int length = item.symbol - LZHFormat::MatchSymbolOffset;
        for (int k = 0; k < length; ++k) {
            const long from = static_cast<long>(bytes.size()) - item.position - 1;
            bytes.push_back(from < 0 ? LZHFormat::InitialWindowByte : bytes[static_cast<size_t>(from)]);
        }
    }
}

}  // namespace test_support
