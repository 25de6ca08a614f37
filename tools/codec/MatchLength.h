// The length of the common run of two places of the window, compared eight bytes at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace codec {

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Bytes equal at a and b from start on, up to limit. The window keeps eight readable bytes
// beyond any limit a caller passes.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t start, uint32_t limit) {
    uint32_t length = start;
    while (length + 8 <= limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return length + static_cast<uint32_t>(std::countr_zero(diff) >> 3);
            } else {
                return length + static_cast<uint32_t>(std::countl_zero(diff) >> 3);
            }
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

inline uint32_t Hash3(const uint8_t* p, int bits) {
    const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - bits);
}

}  // namespace codec
