// How far two places of a window agree: the match extension of both coders' match finders,
// compared eight bytes at a time.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace LZHFormat {

// The number of leading bytes, from `from` up to `limit`, in which the strings at a and b agree.
// Reads stay below index limit of both strings. Index is the caller's type of limit.
template <std::integral Index>
inline Index CommonLength(const uint8_t* a, const uint8_t* b, std::type_identity_t<Index> from, Index limit) {
    Index n = from;
    while (n + 8 <= limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + n, sizeof x);
        std::memcpy(&y, b + n, sizeof y);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return static_cast<Index>(n + static_cast<Index>(std::countr_zero(diff) >> 3));
            } else {
                return static_cast<Index>(n + static_cast<Index>(std::countl_zero(diff) >> 3));
            }
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace LZHFormat
