// -lh1- (LHarc 1.x): LZ77 over a 4 KB window that starts filled with spaces. Literals and
// match lengths (3..60) share one adaptive Huffman code (Lh1AdaptiveCode); a match position
// is a fixed prefix code for its upper 6 bits and 6 raw bits.
#pragma once

#include <cstdint>
#include <memory>

#include "host/StreamDriver.h"
#include "tools/archive/LegacyOutcome.h"
#include "tools/archive/Lh1AdaptiveCode.h"

namespace archive {

class Lh1Decoder {
public:
    // Decodes size bytes from packed (the member's packed data) to out; each call starts from
    // the initial window and the initial code.
    LegacyOutcome Decode(const host::ByteReader& packed, uint64_t size,
                         const host::ByteWriter& out);

private:
    Lh1AdaptiveCode code;
};

// Reads the upper 6 bits of a match position: codes of 3 to 8 bits, canonical, the shorter
// ones for the nearer positions. False when the input ended.
bool ReadLh1PositionUpper(PackedInput& input, uint32_t& upper);

}  // namespace archive
