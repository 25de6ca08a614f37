// -lk7- (LHARK's -lh7-, DOS): the -lh5- family's blocks of static Huffman codes over a 64 KB
// window, with LHARK's own copy codes: 289 code symbols (256 literals, 33 length codes with
// extra bits, lengths 3..514) and up to 32 offset codes with a 6-bit table count, whose
// extra bits grow by one every two codes. The header says -lh7-; HeaderParser renames the
// members it takes for LHARK's.
#pragma once

#include <cstdint>

#include "host/StreamDriver.h"
#include "tools/archive/CanonicalCode.h"
#include "tools/archive/LegacyOutcome.h"

namespace archive {

class Lk7Decoder {
public:
    // Decodes size bytes from packed (the member's packed data) to out, from a window of
    // spaces.
    LegacyOutcome Decode(const host::ByteReader& packed, uint64_t size,
                         const host::ByteWriter& out);

private:
    enum class Read { Done, InputEnded, Invalid };

    // The three tables at the start of a block: the code-length code, the code table and the
    // offset table.
    Read ReadTables(PackedInput& input, std::string& invalid);
    // The code lengths of a small table: count (countBits), then each length in 3 bits, 7 and
    // up as 111 and one more 1-bit for each step; after the third, optionally a 2-bit run of
    // absent entries (the code-length code's table).
    Read ReadSmallLengths(PackedInput& input, int countBits, int symbols, bool zeroRunAfterThird,
                          CanonicalCode& result, std::string& invalid, const char* what);
    Read ReadCodeLengths(PackedInput& input, std::string& invalid);
    // One literal or copy.
    Read Item(PackedInput& input, WindowOutput& output, std::string& invalid);
    static Read FromCode(CodeRead got);

    CanonicalCode lengthCode;
    CanonicalCode code;
    CanonicalCode offsets;
};

}  // namespace archive
