// -lzs- (early LArc): LZSS over a 2 KB window with one flag bit per item, literals of 8 bits,
// copies of 2..17 bytes from an absolute window index.
#pragma once

#include <cstdint>

#include "host/StreamDriver.h"
#include "tools/archive/LegacyOutcome.h"

namespace archive {

class LzsDecoder {
public:
    // Decodes size bytes from packed (the member's packed data) to out; each call starts from
    // the method's initial window.
    LegacyOutcome Decode(const host::ByteReader& packed, uint64_t size,
                         const host::ByteWriter& out);
};

}  // namespace archive
