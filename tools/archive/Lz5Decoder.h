// -lz5- (LArc 3.x): byte-oriented LZSS over a 4 KB window that starts with a fixed pattern;
// a flag byte tells for each of the next 8 items a literal byte or a 2-byte copy of 3..18
// bytes from an absolute window index.
#pragma once

#include <cstdint>

#include "host/StreamDriver.h"
#include "tools/archive/LegacyOutcome.h"

namespace archive {

class Lz5Decoder {
public:
    // Decodes size bytes from packed (the member's packed data) to out; each call starts from
    // the method's initial window.
    LegacyOutcome Decode(const host::ByteReader& packed, uint64_t size,
                         const host::ByteWriter& out);
};

// The initial window of -lz5-: 13 copies of each byte value in turn, the values ascending and
// descending, 128 zeros, 110 spaces and 18 zeros (4096 bytes).
void FillLz5Window(uint8_t* ring);

}  // namespace archive
