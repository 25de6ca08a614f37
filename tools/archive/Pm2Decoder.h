// -pm2- (PMarc 2.x, MSX-DOS and CP/M): LZ77 over an 8 KB history that starts as spaces. One
// Huffman code (the code tree: 8 literal groups, by ranks of a move-to-front list, and copy
// lengths 2..256) and a small one for distance classes (the offset tree) are sent in the
// stream, and sent again at fixed output counts: the offset tree grows at 1 024, 2 048 and
// 4 096 bytes as the copies can reach further, and from 4 096 on every 4 096 bytes a flag bit
// may bring a new code tree.
#pragma once

#include <cstdint>

#include "host/StreamDriver.h"
#include "tools/archive/ByteRanks.h"
#include "tools/archive/CanonicalCode.h"
#include "tools/archive/LegacyOutcome.h"

namespace archive {

class Pm2Decoder {
public:
    // Decodes size bytes from packed (the member's packed data) to out, from a fresh state.
    LegacyOutcome Decode(const host::ByteReader& packed, uint64_t size,
                         const host::ByteWriter& out);

private:
    enum class Read { Done, InputEnded, Invalid };

    Read ReadCodeTree(PackedInput& input, std::string& invalid);
    Read ReadOffsetTree(PackedInput& input, int classes, std::string& invalid);
    // Whether the current code tree can give copy symbols that take their distance from the
    // offset tree (9 and up); only then is an offset tree sent. The single-symbol tree of
    // symbol 28 (a run of 256) needs none.
    bool NeedsOffsetTree() const { return codeSymbols >= 10 && !(singleCode && codeSymbols == 29); }
    // The tables due when the output count has just reached point.
    Read ReadScheduled(PackedInput& input, uint64_t point, std::string& invalid);
    // One literal or copy.
    Read Item(PackedInput& input, WindowOutput& output, std::string& invalid);
    // The distance value of a copy by the offset tree: a class, then its bits.
    Read ReadDistance(PackedInput& input, uint32_t& d);
    static Read FromCode(CodeRead got);
    // Every byte output, literal or copied, moves to the front of the byte list.
    void Emit(WindowOutput& output, uint8_t byte) {
        output.Literal(byte);
        ranks.MoveToFront(byte);
    }

    ByteRanks ranks;
    CanonicalCode code;
    CanonicalCode offsets;
    int codeSymbols = 0;
    bool singleCode = false;
    bool haveOffsets = false;
};

}  // namespace archive
