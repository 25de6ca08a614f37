// Huffman code lengths limited to MaxCodeLength bits, and the canonical code values of a set of
// lengths: the codes of one length are consecutive, in ascending symbol order, and shorter
// codes come first. Each coder builds its tree its own way; both finish the code here.
#pragma once

#include <cstdint>

#include "Coders/LZH/format/StreamFormat.h"

namespace LZHFormat {

// count[1..maxLength] holds the number of leaves at each depth of a Huffman tree, those deeper
// than maxLength counted at maxLength, which can overfill the code. Each pass drops one code
// word of the longest length and splits the longest shorter word into two one bit longer: the
// leaf count stays, the Kraft sum falls by one unit of 2^-maxLength, until the code is complete.
template <class Count>
constexpr void LimitLengthCounts(Count* count, int maxLength) {
    uint64_t total = 0;
    for (int length = 1; length <= maxLength; ++length) {
        total += static_cast<uint64_t>(count[length]) << (maxLength - length);
    }
    for (; total > (uint64_t{1} << maxLength); --total) {
        --count[maxLength];
        for (int length = maxLength - 1; length >= 1; --length) {
            if (count[length] != 0) {
                --count[length];
                count[length + 1] = static_cast<Count>(count[length + 1] + 2);
                break;
            }
        }
    }
}

// Gives each used symbol of lengths[0..n) its canonical code in codes; count[1..MaxCodeLength]
// is the number of symbols of each length. Unused symbols (length 0) keep what codes held.
template <class Count>
constexpr void AssignCanonicalCodes(const Count* count, const uint8_t* lengths, int n, uint16_t* codes) {
    uint32_t start[MaxCodeLength + 1] = {};
    uint32_t next = 0;
    for (int length = 1; length <= MaxCodeLength; ++length) {
        start[length] = next;
        next = (next + count[length]) << 1;
    }
    for (int s = 0; s < n; ++s) {
        const int length = lengths[s];
        if (length != 0) codes[s] = static_cast<uint16_t>(start[length]++);
    }
}

// The same from the lengths alone; unused symbols get code 0.
constexpr void AssignCanonicalCodes(const uint8_t* lengths, int n, uint16_t* codes) {
    uint32_t count[MaxCodeLength + 1] = {};
    for (int s = 0; s < n; ++s) {
        ++count[lengths[s]];
        codes[s] = 0;
    }
    AssignCanonicalCodes(count, lengths, n, codes);
}

}  // namespace LZHFormat
