// -pm1- (PMarc 1.x, CP/M): LZ77 over a history of 10 816 bytes with fixed codes only.
// Literals come in blocks of 1..216 as ranks of a move-to-front list (ByteRanks), each rank
// a group (by one of 32 fixed group codes, chosen by a 5-bit value at the start) and the
// group's bits; copies of 2..244 bytes have a type, length and distance code whose widths
// grow with the output so far, since no copy can reach before the member's first byte.
#pragma once

#include <cstdint>

#include "host/StreamDriver.h"
#include "tools/archive/ByteRanks.h"
#include "tools/archive/LegacyOutcome.h"

namespace archive {

class Pm1GroupCode;

class Pm1Decoder {
public:
    // Decodes size bytes from packed (the member's packed data) to out, from a fresh state.
    LegacyOutcome Decode(const host::ByteReader& packed, uint64_t size,
                         const host::ByteWriter& out);

private:
    // One copy command; false when the input ended or the copy is invalid (invalid says why).
    bool Copy(PackedInput& input, WindowOutput& output, std::string& invalid);
    // One literal block; count is its number of literals. False when the input ended.
    bool Block(PackedInput& input, WindowOutput& output, const Pm1GroupCode& groups,
               uint32_t& count);
    // Every byte output, literal or copied, moves to the front of the byte list.
    void Emit(WindowOutput& output, uint8_t byte) {
        output.Literal(byte);
        ranks.MoveToFront(byte);
    }

    ByteRanks ranks;
};

// The code words of the literal groups under start value s (0..31), as the decoder uses
// them: for each group 0..5, its words of '0'/'1' separated by spaces ("" when the group has
// none). For tests: every row must be a complete prefix code.
const char* const* Pm1GroupCodes(uint32_t s);

}  // namespace archive
