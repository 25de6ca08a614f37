/*
 * Expands LZSS data by reading a flag byte and then up to eight items, each a literal or a window
 * copy. Both kinds go through one WindowOutput, whose ring is loaded with the fixed pattern first.
 * Decoding stops at the wanted size, on a failed write or when the input runs out, and
 * FinishLegacy makes the outcome.
 */
#include "tools/archive/Lz5Decoder.h"

#include <cstring>

namespace archive {

namespace {

constexpr size_t kWindowSize = 4096;
constexpr size_t kStart = kWindowSize - 18;
constexpr int kItemsPerFlag = 8;
constexpr size_t kMinimumCopy = 3;

}  // namespace

void FillLz5Window(uint8_t* ring) {
    size_t at = 0;
    for (int value = 0; value < 256; ++value) {
        std::memset(ring + at, value, 13);
        at += 13;
    }
    for (int value = 0; value < 256; ++value) ring[at++] = static_cast<uint8_t>(value);
    for (int value = 255; value >= 0; --value) ring[at++] = static_cast<uint8_t>(value);
    std::memset(ring + at, 0x00, 128);
    at += 128;
    std::memset(ring + at, 0x20, 110);
    at += 110;
    // 13 * 256 + 256 + 256 + 128 + 110 = 4078 bytes are set by now, which is kStart; the last 18
    // are zeroed here.
    std::memset(ring + at, 0x00, kWindowSize - at);
}

LegacyOutcome Lz5Decoder::Decode(const host::ByteReader& packed, uint64_t size,
                                 const host::ByteWriter& out) {
    PackedInput input(packed);
    WindowOutput output(kWindowSize, 0, kStart, size, out);
    // Must come before the first item, since copies may refer to window bytes that no item has
    // written.
    FillLz5Window(output.Ring());
    // A break inside a group leaves only the inner loop; this ends the outer one too.
    bool inputEnded = false;
    while (!inputEnded && !output.Done() && output.WriteOk()) {
        uint8_t flags = 0;
        if (!input.Byte(flags)) break;
        // The output may reach its size inside a group: the remaining flags mean nothing.
        for (int item = 0; item < kItemsPerFlag && !output.Done(); ++item) {
            if ((flags >> item) & 1) {
                uint8_t literal = 0;
                if (!input.Byte(literal)) {
                    inputEnded = true;
                    break;
                }
                output.Literal(literal);
                continue;
            }
            uint8_t low = 0;
            uint8_t high = 0;
            if (!input.Byte(low) || !input.Byte(high)) {
                inputEnded = true;
                break;
            }
            // Bytes 0xCD, 0xAB give position 0xACD and length 0xB + 3 = 14.
            const size_t position = low | (static_cast<size_t>(high & 0xF0) << 4);
            output.Copy(position, (high & 0x0Fu) + kMinimumCopy);
        }
    }
    return FinishLegacy(input, output, size);
}

}  // namespace archive
