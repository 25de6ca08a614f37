/*
 * Turns the item statistics of a block into code lengths for its three codes, and those into
 * tables and coded items. The table writers take their output as a template parameter, so the same
 * code that writes a block also prices it when run on a BitCounter. A block goes through
 * BuildBlockCode first, then, if it ends the stream, LengthenEndingBlock, and last WriteBlock, all
 * on the same BlockCode. Building resets the padding fields, so a nudge made before it would be
 * lost.
 */
#include "tools/codec/BlockCode.h"

#include "Coders/LZH/format/AuxLengths.h"
#include "Coders/LZH/format/CanonicalCode.h"
#include "Coders/LZH/format/LengthRuns.h"
#include "tools/codec/HuffmanCode.h"

namespace codec {

namespace {

// An aux table (the length code's or the position code's lengths, AuxLengths.h). A code with
// fewer than two symbols is a count of 0 followed by its single value.
template <class Out>
void WriteAuxTable(Out& out, const uint8_t* lengths, int alphabet, int used, int single, int width,
                   int skipIndex, int extraZeros) {
    if (used < 2) {
        out.Write(width, 0);
        out.Write(width, static_cast<uint32_t>(single));
        return;
    }
    // Explicit zeros after the last used length (a skip field never reaches past it).
    const int n = TrimmedCount(lengths, alphabet) + extraZeros;
    out.Write(width, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        const AuxLengthField field = AuxLengthCode(lengths[i++]);
        out.Write(field.width, field.value);
        // i has already moved past the length just written, so the skip field follows once
        // skipIndex lengths are out. It is written even when there are no zeros to skip.
        if (i == skipIndex) {
            const int zeros = ZeroSkipAt(lengths, i);
            i += zeros;
            out.Write(ZeroSkipWidth, static_cast<uint32_t>(zeros));
        }
    }
}

template <class Out>
void WriteTables(Out& out, const BlockCode& code, const MethodFormat& format) {
    // The length code's table goes first because the symbol lengths after it are coded with that
    // code.
    if (code.symbolsUsed >= 2) {
        WriteAuxTable(out, code.lengthLength, LengthCodeCount, code.lengthsUsed, code.singleLength,
                      LengthCountWidth, LengthCodeSpecialIndex, code.lengthTableZeros);
        out.Write(SymbolCountWidth, static_cast<uint32_t>(code.symbolCount));
        // This is the same walk that BuildBlockLengths counted, with the same symbolCount, so each
        // length symbol met here was included when lengthCode was fitted.
        ForEachLengthCode(code.symbolLength, code.symbolCount, [&](int symbol, int width, uint32_t value) {
            out.Write(code.lengthLength[symbol], code.lengthCode[symbol]);
            if (width != 0) out.Write(width, value);
        });
    } else {
        // One symbol (or none): an unused length code, then the symbol in the single-value form.
        if (code.twoSymbolLengthTable) {
            // Two symbols of length 1 each make a complete code, which nothing in the block then
            // uses.
            out.Write(LengthCountWidth, 2);
            const AuxLengthField one = AuxLengthCode(1);
            out.Write(one.width, one.value);
            out.Write(one.width, one.value);
        } else {
            out.Write(LengthCountWidth, 0);
            out.Write(LengthCountWidth, 0);
        }
        out.Write(SymbolCountWidth, 0);
        out.Write(SymbolCountWidth, static_cast<uint32_t>(code.singleSymbol));
    }
    WriteAuxTable(out, code.positionLength, format.positionCodes, code.positionsUsed,
                  code.singlePosition, format.positionCountWidth, NoSpecialIndex, code.positionTableZeros);
}

// Finds the first symbol that occurs, or 0 if none does. With several in use the result has no
// meaning, and WriteTables reads it only for a code with fewer than two symbols.
int SingleUsed(const uint32_t* freq, int n) {
    for (int s = 0; s < n; ++s) {
        if (freq[s] != 0) return s;
    }
    return 0;
}

}  // namespace

// Gives the statistics that counting both blocks' items together would give. Sizes in bits do not
// add up this way, since the union gets codes and tables of its own and must be priced anew.
void BlockStats::Add(const BlockStats& other) {
    for (int s = 0; s < SymbolCount; ++s) symbols[s] += other.symbols[s];
    for (int c = 0; c < MaxPositionCodes; ++c) positions[c] += other.positions[c];
    items += other.items;
    extraBits += other.extraBits;
}

namespace {

// The code lengths of BuildBlockCode, without the code values.
void BuildBlockLengths(const BlockStats& stats, const MethodFormat& format, BlockCode& code) {
    // Clears any nudge left from an earlier block when the same BlockCode is reused.
    code.lengthTableZeros = 0;
    code.positionTableZeros = 0;
    code.twoSymbolLengthTable = false;
    code.symbolsUsed = BuildCodeLengths(stats.symbols, SymbolCount, MaxCodeLength, code.symbolLength);
    code.singleSymbol = SingleUsed(stats.symbols, SymbolCount);
    code.symbolCount = TrimmedCount(code.symbolLength, SymbolCount);

    // The length code is fitted to the symbol lengths as they will be written, runs included, so
    // the symbol code has to be finished and trimmed first.
    uint32_t lengthFreq[LengthCodeCount] = {};
    ForEachLengthCode(code.symbolLength, code.symbolCount,
                       [&](int symbol, int, uint32_t) { ++lengthFreq[symbol]; });
    code.lengthsUsed = BuildCodeLengths(lengthFreq, LengthCodeCount, MaxCodeLength, code.lengthLength);
    code.singleLength = SingleUsed(lengthFreq, LengthCodeCount);

    code.positionsUsed =
        BuildCodeLengths(stats.positions, format.positionCodes, MaxCodeLength, code.positionLength);
    code.singlePosition = SingleUsed(stats.positions, format.positionCodes);
}

}  // namespace

void BuildBlockCode(const BlockStats& stats, const MethodFormat& format, BlockCode& code) {
    BuildBlockLengths(stats, format, code);
    AssignCanonicalCodes(code.symbolLength, SymbolCount, code.symbolCode);
    AssignCanonicalCodes(code.lengthLength, LengthCodeCount, code.lengthCode);
    AssignCanonicalCodes(code.positionLength, format.positionCodes, code.positionCode);
}

// Takes the first table with room and sets a flag there, so a second call adds nothing more. The
// trimmed count must be below the alphabet size because the added zero has to be the length of a
// real, unused symbol; giving that symbol an explicit zero leaves the code as it was.
bool NudgeLength(BlockCode& code, const MethodFormat& format) {
    if (code.symbolsUsed < 2) {
        code.twoSymbolLengthTable = true;
        return true;
    }
    if (code.lengthsUsed >= 2 && TrimmedCount(code.lengthLength, LengthCodeCount) < LengthCodeCount) {
        code.lengthTableZeros = 1;
        return true;
    }
    if (code.positionsUsed >= 2 && TrimmedCount(code.positionLength, format.positionCodes) < format.positionCodes) {
        code.positionTableZeros = 1;
        return true;
    }
    return false;
}

uint64_t TableBits(const BlockCode& code, const MethodFormat& format) {
    BitCounter counter;
    // The counter adds up widths and ignores values, so 0 can stand for the item count.
    counter.Write(ItemCountWidth, 0);
    WriteTables(counter, code, format);
    return counter.bits;
}

uint64_t BlockBits(const BlockStats& stats, const BlockCode& code, const MethodFormat& format) {
    uint64_t bits = TableBits(code, format) + stats.extraBits;
    // A symbol seen 10 times with a 3-bit code adds 30 bits. The extra position bits do not depend
    // on the codes and come ready from stats.
    for (int s = 0; s < SymbolCount; ++s) bits += static_cast<uint64_t>(stats.symbols[s]) * code.symbolLength[s];
    for (int c = 0; c < format.positionCodes; ++c) {
        bits += static_cast<uint64_t>(stats.positions[c]) * code.positionLength[c];
    }
    return bits;
}

// Size depends on the code lengths alone, so the code values are not assigned; this keeps the
// repeated pricing of candidate blocks cheaper.
uint64_t EstimateBlockBits(const BlockStats& stats, const MethodFormat& format) {
    BlockCode code;
    BuildBlockLengths(stats, format, code);
    return BlockBits(stats, code, format);
}

void LengthenEndingBlock(const BitWriter& out, const BlockStats& stats, BlockCode& code,
                         const MethodFormat& format) {
    // With 13 bits already in out and a block of 51, the stream would end at bit 64, a byte
    // boundary, so the tables grow. This must run before WriteBlock, while TotalBits still marks
    // the block's start.
    if ((out.TotalBits() + BlockBits(stats, code, format)) % 8 == 0) NudgeLength(code, format);
}

// code must have been built from statistics covering these items: a symbol missing from them has
// no code of its own to be written with.
void WriteBlock(BitWriter& out, const Item* items, uint32_t count, const BlockCode& code,
                const MethodFormat& format) {
    out.Write(ItemCountWidth, count);
    WriteTables(out, code, format);
    for (uint32_t i = 0; i < count; ++i) {
        const Item item = items[i];
        const int symbol = ItemSymbol(item);
        out.Write(code.symbolLength[symbol], code.symbolCode[symbol]);
        if (symbol >= FirstMatchSymbol) {
            const uint32_t position = ItemPosition(item);
            const int positionCode = PositionCode(position);
            out.Write(code.positionLength[positionCode], code.positionCode[positionCode]);
            const int extra = PositionExtraBits(static_cast<uint32_t>(positionCode));
            // The position code tells where the leading one is, so just the bits below it follow.
            // Position 5 is 101 in binary: with two extra bits the mask is 3 and 01 is written.
            if (extra != 0) out.Write(extra, position & ((uint32_t{1} << extra) - 1));
        }
    }
}

}  // namespace codec
