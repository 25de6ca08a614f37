// The coding of an aux table's lengths (the length code's and the position code's): a count
// field, then each length in 3 bits, or from 7 on as 111 and a unary tail; the length code has a
// 2-bit count of skipped zero lengths after its third length.
#pragma once

#include <cstdint>

#include "Coders/LZH/format/StreamFormat.h"

namespace LZHFormat {

// The bits of one length field: `value` in `width` bits.
struct AuxLengthField {
    int width;
    uint32_t value;
};

// The width of a length's field.
constexpr int AuxLengthWidth(int length) {
    return length <= LongestShortAuxLength ? ShortAuxLengthWidth : length - UnaryLengthOffset;
}

constexpr AuxLengthField AuxLengthCode(int length) {
    const int width = AuxLengthWidth(length);
    if (length <= LongestShortAuxLength) return {width, static_cast<uint32_t>(length)};
    // The unary form: all ones but the last.
    return {width, (uint32_t{1} << width) - 2};
}

// The zero lengths the skip field after index `special` covers: those from lengths[special] on,
// up to MaxZeroSkip.
template <class Length>
constexpr int ZeroSkipAt(const Length* lengths, int special) {
    int zeros = 0;
    while (zeros < MaxZeroSkip && lengths[special + zeros] == 0) ++zeros;
    return zeros;
}

}  // namespace LZHFormat
