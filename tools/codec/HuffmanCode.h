// Length-limited Huffman code lengths for the three alphabets of a block (their canonical values:
// Coders/LZH/format/CanonicalCode.h).
#pragma once

#include <cstdint>

namespace codec {

// Fills lengths[0..n) with code lengths of at most maxLength bits fitted to freq (0 for unused
// symbols) and returns the number of used symbols. With fewer than two used symbols every
// length is 0: such a code is written in the single-value form. The result depends only on
// the frequencies (ties go by symbol number), so equal input gives equal output.
int BuildCodeLengths(const uint32_t* freq, int n, int maxLength, uint8_t* lengths);

}  // namespace codec
