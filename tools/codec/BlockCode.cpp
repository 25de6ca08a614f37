#include "tools/codec/BlockCode.h"

#include "tools/codec/HuffmanCode.h"

namespace codec {

namespace {

// The symbol lengths are written as a sequence of length-code symbols: 0 is one zero length,
// 1 a run of 3 to 18 zeros (4 more bits), 2 a run of 20 to 531 zeros (9 more bits), and L + 2
// a length L. Calls emit(symbol, extraWidth, extraValue) for each.
template <class Emit>
void ForEachLengthToken(const uint8_t* lengths, int count, Emit&& emit) {
    int i = 0;
    while (i < count) {
        const int length = lengths[i++];
        if (length != 0) {
            emit(length + 2, 0, 0u);
            continue;
        }
        int run = 1;
        while (i < count && lengths[i] == 0) ++i, ++run;
        if (run <= 2) {
            for (int k = 0; k < run; ++k) emit(0, 0, 0u);
        } else if (run <= 18) {
            emit(1, 4, static_cast<uint32_t>(run - 3));
        } else if (run == 19) {
            emit(0, 0, 0u);
            emit(1, 4, 15u);
        } else {
            emit(2, 9, static_cast<uint32_t>(run - 20));
        }
    }
}

// An aux table (the length code's or the position code's lengths): a count, then each length
// in 3 bits, or from 7 on as 111 and a unary tail; the length code has a 2-bit count of zero
// lengths after its third length. A code with fewer than two symbols is a count of 0 followed
// by its single value.
template <class Out>
void WriteAuxTable(Out& out, const uint8_t* lengths, int alphabet, int used, int single, int width,
                   int skipIndex, int extraZeros) {
    if (used < 2) {
        out.Write(width, 0);
        out.Write(width, static_cast<uint32_t>(single));
        return;
    }
    int n = alphabet;
    while (n > 0 && lengths[n - 1] == 0) --n;
    // Explicit zeros after the last used length (a skip field never reaches past it).
    n += extraZeros;
    out.Write(width, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        const int length = lengths[i++];
        if (length <= 6) {
            out.Write(3, static_cast<uint32_t>(length));
        } else {
            out.Write(length - 3, (uint32_t{1} << (length - 3)) - 2);
        }
        if (i == skipIndex) {
            int zeros = 0;
            while (i < 6 && lengths[i] == 0) ++i, ++zeros;
            out.Write(2, static_cast<uint32_t>(zeros));
        }
    }
}

template <class Out>
void WriteTables(Out& out, const BlockCode& code, const MethodFormat& format) {
    if (code.symbolsUsed >= 2) {
        WriteAuxTable(out, code.lengthLength, kLengthCodeCount, code.lengthsUsed, code.singleLength,
                      kLengthCountWidth, kLengthCodeSkipIndex, code.lengthTableZeros);
        out.Write(kSymbolCountWidth, static_cast<uint32_t>(code.symbolCount));
        ForEachLengthToken(code.symbolLength, code.symbolCount, [&](int symbol, int width, uint32_t value) {
            out.Write(code.lengthLength[symbol], code.lengthCode[symbol]);
            if (width != 0) out.Write(width, value);
        });
    } else {
        // One symbol (or none): an unused length code, then the symbol in the single-value form.
        if (code.twoSymbolLengthTable) {
            out.Write(kLengthCountWidth, 2);
            out.Write(3, 1);
            out.Write(3, 1);
        } else {
            out.Write(kLengthCountWidth, 0);
            out.Write(kLengthCountWidth, 0);
        }
        out.Write(kSymbolCountWidth, 0);
        out.Write(kSymbolCountWidth, static_cast<uint32_t>(code.singleSymbol));
    }
    WriteAuxTable(out, code.positionLength, format.positionCodes, code.positionsUsed,
                  code.singlePosition, format.positionCountWidth, -1, code.positionTableZeros);
}

int SingleUsed(const uint32_t* freq, int n) {
    for (int s = 0; s < n; ++s) {
        if (freq[s] != 0) return s;
    }
    return 0;
}

}  // namespace

void BlockStats::Add(const BlockStats& other) {
    for (int s = 0; s < kSymbolCount; ++s) symbols[s] += other.symbols[s];
    for (int c = 0; c < kMaxPositionCodes; ++c) positions[c] += other.positions[c];
    items += other.items;
    extraBits += other.extraBits;
}

namespace {

// The code lengths of BuildBlockCode, without the code values.
void BuildBlockLengths(const BlockStats& stats, const MethodFormat& format, BlockCode& code) {
    code.lengthTableZeros = 0;
    code.positionTableZeros = 0;
    code.twoSymbolLengthTable = false;
    code.symbolsUsed = BuildCodeLengths(stats.symbols, kSymbolCount, kMaxCodeLength, code.symbolLength);
    code.singleSymbol = SingleUsed(stats.symbols, kSymbolCount);
    code.symbolCount = kSymbolCount;
    while (code.symbolCount > 0 && code.symbolLength[code.symbolCount - 1] == 0) --code.symbolCount;

    uint32_t lengthFreq[kLengthCodeCount] = {};
    ForEachLengthToken(code.symbolLength, code.symbolCount,
                       [&](int symbol, int, uint32_t) { ++lengthFreq[symbol]; });
    code.lengthsUsed = BuildCodeLengths(lengthFreq, kLengthCodeCount, kMaxCodeLength, code.lengthLength);
    code.singleLength = SingleUsed(lengthFreq, kLengthCodeCount);

    code.positionsUsed =
        BuildCodeLengths(stats.positions, format.positionCodes, kMaxCodeLength, code.positionLength);
    code.singlePosition = SingleUsed(stats.positions, format.positionCodes);
}

}  // namespace

void BuildBlockCode(const BlockStats& stats, const MethodFormat& format, BlockCode& code) {
    BuildBlockLengths(stats, format, code);
    AssignCanonicalCodes(code.symbolLength, kSymbolCount, code.symbolCode);
    AssignCanonicalCodes(code.lengthLength, kLengthCodeCount, code.lengthCode);
    AssignCanonicalCodes(code.positionLength, format.positionCodes, code.positionCode);
}

namespace {

int Trimmed(const uint8_t* lengths, int n) {
    while (n > 0 && lengths[n - 1] == 0) --n;
    return n;
}

}  // namespace

bool NudgeLength(BlockCode& code, const MethodFormat& format) {
    if (code.symbolsUsed < 2) {
        code.twoSymbolLengthTable = true;
        return true;
    }
    if (code.lengthsUsed >= 2 && Trimmed(code.lengthLength, kLengthCodeCount) < kLengthCodeCount) {
        code.lengthTableZeros = 1;
        return true;
    }
    if (code.positionsUsed >= 2 && Trimmed(code.positionLength, format.positionCodes) < format.positionCodes) {
        code.positionTableZeros = 1;
        return true;
    }
    return false;
}

uint64_t TableBits(const BlockCode& code, const MethodFormat& format) {
    BitCounter counter;
    counter.Write(16, 0);
    WriteTables(counter, code, format);
    return counter.bits;
}

uint64_t BlockBits(const BlockStats& stats, const BlockCode& code, const MethodFormat& format) {
    uint64_t bits = TableBits(code, format) + stats.extraBits;
    for (int s = 0; s < kSymbolCount; ++s) bits += static_cast<uint64_t>(stats.symbols[s]) * code.symbolLength[s];
    for (int c = 0; c < format.positionCodes; ++c) {
        bits += static_cast<uint64_t>(stats.positions[c]) * code.positionLength[c];
    }
    return bits;
}

uint64_t EstimateBlockBits(const BlockStats& stats, const MethodFormat& format) {
    BlockCode code;
    BuildBlockLengths(stats, format, code);
    return BlockBits(stats, code, format);
}

void LengthenEndingBlock(const BitWriter& out, const BlockStats& stats, BlockCode& code,
                         const MethodFormat& format) {
    if ((out.TotalBits() + BlockBits(stats, code, format)) % 8 == 0) NudgeLength(code, format);
}

void WriteBlock(BitWriter& out, const Item* items, uint32_t count, const BlockCode& code,
                const MethodFormat& format) {
    out.Write(16, count);
    WriteTables(out, code, format);
    for (uint32_t i = 0; i < count; ++i) {
        const Item item = items[i];
        const int symbol = ItemSymbol(item);
        out.Write(code.symbolLength[symbol], code.symbolCode[symbol]);
        if (symbol >= 256) {
            const uint32_t position = ItemPosition(item);
            const int positionCode = PositionCode(position);
            out.Write(code.positionLength[positionCode], code.positionCode[positionCode]);
            const int extra = PositionExtraBits(positionCode);
            if (extra != 0) out.Write(extra, position & ((uint32_t{1} << extra) - 1));
        }
    }
}

}  // namespace codec
