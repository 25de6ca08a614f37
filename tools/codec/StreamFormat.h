// The two methods the tool's compressor offers, -lh5- (8 KB window) and -lh7- (64 KB window),
// over the LHA stream format (Coders/LZH/format/), and the compact form of a block's items.
#pragma once

#include <cstdint>

#include "Coders/LZH/format/StreamFormat.h"

namespace codec {

using namespace LZHFormat;

enum class Method { Lh5, Lh7 };

constexpr const MethodFormat& FormatOf(Method method) {
    return LZHFormat::FormatOf(method == Method::Lh5 ? 5u : 7u);
}

// Distances stop one short of the window: every reader's ring buffer then still holds the byte,
// and the match finders' ring slot of the current position is never a candidate.
constexpr uint32_t MaxDistance(const MethodFormat& format) { return format.DictSize() - 1; }

// One item of a block, packed into 32 bits: the symbol (a literal byte or a match length) in
// the low 9 bits, a match's position above it.
using Item = uint32_t;
constexpr Item LiteralItem(uint8_t byte) { return byte; }
constexpr Item MatchItem(int length, uint32_t distance) {
    return static_cast<Item>(MatchSymbol(length)) | ((distance - 1) << 9);
}
constexpr int ItemSymbol(Item item) { return static_cast<int>(item & 0x1FF); }
constexpr uint32_t ItemPosition(Item item) { return item >> 9; }

}  // namespace codec
