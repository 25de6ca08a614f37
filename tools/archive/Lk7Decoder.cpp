/*
 * Decodes a stream of blocks, each a 16-bit symbol count, three Huffman tables and that many
 * literals or copies, into a 64 KB window that also feeds the output. Decode runs the loop:
 * ReadTables rebuilds the tables whenever the count is used up, and Item then decodes one symbol
 * with them. The tables are members and depend on each other in order, since the code lengths are
 * themselves coded with the table read just before. Each step returns a Read; anything but Done
 * ends the loop, and the invalid string carries the reason to FinishLegacy.
 */
#include "tools/archive/Lk7Decoder.h"

namespace archive {

namespace {

constexpr size_t kWindowSize = 65536;
constexpr uint8_t kInitialByte = 0x20;
constexpr int kCodeSymbols = 289;
constexpr int kLiterals = 256;
constexpr uint32_t kLongestMatchSymbol = 288;  // 514 bytes, no extra bits
constexpr uint32_t kLongestMatch = 514;
constexpr int kLengthCodeSymbols = 19;
constexpr int kLengthCodeCountBits = 5;
constexpr int kCodeCountBits = 9;
constexpr int kOffsetCountBits = 6;
// The table may list 63 offset codes; those above 31 would reach beyond the window.
constexpr int kOffsetTableSymbols = 63;
constexpr uint32_t kOffsetCodes = 32;
constexpr int kLongestLength = 16;
// A small table may give one length more than its alphabet (ignored), as the -lh7- tables
// may; a length stored beyond that is invalid.
constexpr int kSmallTableLimit = 20;

// Length symbol 256..287 to a match length: 256..263 stand for 3..10; from 264 on, each row
// of four has one more extra bit.
void MatchLength(uint32_t symbol, int& extraBits, uint32_t& base) {
    // Example: 264 has 1 extra bit and base (4 << 1) + 3 = 11, so it covers 11..12, right after
    // the 10 of symbol 263. Symbol 287 has 6 extra bits and base (7 << 6) + 3 = 451, so it ends at
    // 514.
    if (symbol < 264) {
        extraBits = 0;
        base = symbol - 253;
        return;
    }
    extraBits = static_cast<int>((symbol - 260) / 4);
    base = ((4 + symbol % 4) << extraBits) + 3;
}

// Offset code 0..31 to a distance value: 0..3 as they are; from 4 on, (2 or 3) * 2^e plus e
// extra bits, e = (code - 2) / 2.
void DistanceValue(uint32_t offsetCode, int& extraBits, uint32_t& base) {
    // Example: code 4 has 1 extra bit and base 4 (4..5); code 31 has 14 and base 3 << 14 = 49152,
    // ending at 65535. That is the largest distance value a 64 KB window can hold, as Item adds 1
    // to it.
    if (offsetCode < 4) {
        extraBits = 0;
        base = offsetCode;
        return;
    }
    extraBits = static_cast<int>((offsetCode - 2) / 2);
    base = (2 + offsetCode % 2) << extraBits;
}

}  // namespace

Lk7Decoder::Read Lk7Decoder::ReadSmallLengths(PackedInput& input, int countBits, int symbols,
                                              bool zeroRunAfterThird, CanonicalCode& result,
                                              std::string& invalid, const char* what) {
    uint32_t count = 0;
    if (!input.Bits(countBits, count)) return Read::InputEnded;
    // A count of 0 announces a code with one symbol, whose number follows. It is not checked
    // against the alphabet here; the users of the table reject a value out of range once it is
    // decoded.
    if (count == 0) {
        uint32_t only = 0;
        if (!input.Bits(countBits, only)) return Read::InputEnded;
        result.BuildSingle(static_cast<uint16_t>(only));
        return Read::Done;
    }
    // Holds the largest count a 6-bit field can give, 63; entries that are not read stay 0,
    // meaning no code.
    uint8_t lengths[64] = {};
    const int limit = symbols > kSmallTableLimit ? symbols : kSmallTableLimit;
    if (static_cast<int>(count) > limit) {
        invalid = std::string(what) + " of " + std::to_string(count) + " entries";
        return Read::Invalid;
    }
    for (uint32_t i = 0; i < count;) {
        uint32_t length = 0;
        if (!input.Bits(3, length)) return Read::InputEnded;
        if (length == 7) {
            // Each 1-bit adds one and a 0-bit ends the length: 111 110 is 7 + 2 = 9. Stopping
            // above 16 also bounds the loop on a long run of 1-bits.
            for (uint32_t bit = 1; bit != 0;) {
                if (!input.Bits(1, bit)) return Read::InputEnded;
                if (bit != 0 && ++length > kLongestLength) {
                    invalid = std::string(what) + " with a code length above 16";
                    return Read::Invalid;
                }
            }
        }
        lengths[i++] = static_cast<uint8_t>(length);
        // The run is read once, when exactly three lengths are stored. It may carry i past count,
        // which just ends the loop.
        if (zeroRunAfterThird && i == 3) {
            uint32_t run = 0;
            if (!input.Bits(2, run)) return Read::InputEnded;
            if (i + run > static_cast<uint32_t>(limit)) {
                invalid = std::string(what) + " longer than its alphabet";
                return Read::Invalid;
            }
            i += run;  // those entries stay 0
        }
    }
    // Only the first symbols entries are passed on, which is how a 20th length in the 19-symbol
    // table gets ignored.
    if (result.Build(lengths, symbols) != CodeShape::Complete) {
        invalid = std::string(what) + " that is not a complete code";
        return Read::Invalid;
    }
    return Read::Done;
}

Lk7Decoder::Read Lk7Decoder::ReadCodeLengths(PackedInput& input, std::string& invalid) {
    uint32_t count = 0;
    if (!input.Bits(kCodeCountBits, count)) return Read::InputEnded;
    if (count == 0) {
        uint32_t only = 0;
        if (!input.Bits(kCodeCountBits, only)) return Read::InputEnded;
        if (only >= kCodeSymbols) {
            invalid = "code table of the single symbol " + std::to_string(only);
            return Read::Invalid;
        }
        code.BuildSingle(static_cast<uint16_t>(only));
        return Read::Done;
    }
    // Keeps every write to lengths in bounds: i is below count at each store, and count is at most
    // the array size.
    if (count > kCodeSymbols) {
        invalid = "code table of " + std::to_string(count) + " entries";
        return Read::Invalid;
    }
    uint8_t lengths[kCodeSymbols] = {};
    for (uint32_t i = 0; i < count;) {
        uint32_t x = 0;
        const CodeRead got = lengthCode.Decode(input, x);
        if (got != CodeRead::Symbol) return FromCode(got);
        // Needed because a single-symbol length code can name any value up to 31.
        if (x >= kLengthCodeSymbols) {
            invalid = "code-length symbol " + std::to_string(x);
            return Read::Invalid;
        }
        // Symbols 0 to 2 are runs, so a length is stored with 2 added: 3 means 1 bit and 18 means
        // 16 bits.
        if (x > 2) {
            lengths[i++] = static_cast<uint8_t>(x - 2);
            continue;
        }
        // Runs of absent codes: 1, 3..18 or 20..531. A run may pass the count; the entries
        // past the alphabet are absent anyway.
        uint32_t run = 1;
        if (x != 0) {
            const int bits = x == 1 ? 4 : 9;
            if (!input.Bits(bits, run)) return Read::InputEnded;
            run += x == 1 ? 3 : 20;
        }
        i += run;
    }
    if (code.Build(lengths, kCodeSymbols) != CodeShape::Complete) {
        invalid = "code table that is not a complete code";
        return Read::Invalid;
    }
    return Read::Done;
}

Lk7Decoder::Read Lk7Decoder::ReadTables(PackedInput& input, std::string& invalid) {
    // The order is that of the stream, and ReadCodeLengths needs lengthCode already built. A
    // failure skips the remaining tables.
    Read read = ReadSmallLengths(input, kLengthCodeCountBits, kLengthCodeSymbols, true,
                                 lengthCode, invalid, "code-length table");
    if (read == Read::Done) read = ReadCodeLengths(input, invalid);
    if (read == Read::Done) {
        read = ReadSmallLengths(input, kOffsetCountBits, kOffsetTableSymbols, false, offsets,
                                invalid, "offset table");
    }
    return read;
}

Lk7Decoder::Read Lk7Decoder::FromCode(CodeRead got) {
    // Leaves the invalid text unset; Decode supplies one for a code word that matches no symbol.
    return got == CodeRead::InputEnded ? Read::InputEnded : Read::Invalid;
}

Lk7Decoder::Read Lk7Decoder::Item(PackedInput& input, WindowOutput& output,
                                  std::string& invalid) {
    uint32_t symbol = 0;
    CodeRead got = code.Decode(input, symbol);
    if (got != CodeRead::Symbol) return FromCode(got);
    if (symbol < kLiterals) {
        output.Literal(static_cast<uint8_t>(symbol));
        return Read::Done;
    }
    // The length's extra bits come right after its symbol, before the offset code.
    uint32_t length = kLongestMatch;
    int bits = 0;
    uint32_t extra = 0;
    if (symbol != kLongestMatchSymbol) {
        // Reuses bits and length as outputs: symbol 265 sets 1 and 13, and an extra bit of 1 makes
        // the length 14.
        MatchLength(symbol, bits, length);
        if (bits != 0 && !input.Bits(bits, extra)) return Read::InputEnded;
        length += extra;
    }
    uint32_t offsetCode = 0;
    got = offsets.Decode(input, offsetCode);
    if (got != CodeRead::Symbol) return FromCode(got);
    // The offset table may define codes 32 to 62, and a single-symbol one even 63; they are
    // refused only when a copy uses them.
    if (offsetCode >= kOffsetCodes) {
        invalid = "offset code " + std::to_string(offsetCode);
        return Read::Invalid;
    }
    uint32_t d = 0;
    DistanceValue(offsetCode, bits, d);
    // Must be cleared: offset codes 0 to 3 read no bits, and the length's extra bits would
    // otherwise be added to the distance.
    extra = 0;
    if (bits != 0 && !input.Bits(bits, extra)) return Read::InputEnded;
    d += extra;
    // A copy may reach before the first byte, into the initial spaces.
    output.Copy((output.Position() - d - 1) & output.Mask(), length);
    return Read::Done;
}

LegacyOutcome Lk7Decoder::Decode(const host::ByteReader& packed, uint64_t size,
                                 const host::ByteWriter& out) {
    PackedInput input(packed);
    WindowOutput output(kWindowSize, kInitialByte, 0, size, out);
    std::string invalid;
    Read read = Read::Done;
    uint32_t left = 0;  // symbols left in the block
    while (read == Read::Done && !output.Done() && output.WriteOk()) {
        if (left == 0) {
            if (!input.Bits(16, left)) {
                read = Read::InputEnded;
                break;
            }
            // A zero count has to stop here, as the decrement below would wrap it to 4294967295
            // symbols.
            if (left == 0) {
                invalid = "a block of no symbols";
                read = Read::Invalid;
                break;
            }
            read = ReadTables(input, invalid);
            if (read != Read::Done) break;
        }
        // A copy counts as one symbol, whatever its length. The output may be complete before the
        // block is, and the rest of the block is then not read.
        --left;
        read = Item(input, output, invalid);
    }
    if (read == Read::Invalid && invalid.empty()) invalid = "a code word the table leaves unused";
    return FinishLegacy(input, output, size, invalid);
}

}  // namespace archive
