// Decoding tables of the decompressor: the builder that turns code lengths into a lookup table
// plus a tree for the longer codes, the table decoding shared by every decoding site, and the
// two resumable readers of a block's code-length tables.
#include <algorithm>
#include <cstring>

#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "Coders/LZH/format/AuxLengths.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

// Fills the slots k to end of a symbol table, those of a match symbol's code (its entry
// `match`): in order, they give the bits after its code. Where they begin a whole position code
// of `positions` (one of a table entry, not longer than the bits left), the slots of that code
// take the combined entry (DecodeEntry.h); the others the match's own.
void FillMatchSlots(LZHDecode::Entry* table, uint32_t k, uint32_t end, LZHDecode::Entry match,
                    const LZHDecode::Entry* positions) {
    constexpr uint32_t tableSize = 1u << SymbolTableBits;
    const int symbolBits = LZHDecode::LengthOf(match);
    const int room = SymbolTableBits - symbolBits;  // index bits after the symbol's code
    while (k < end) {
        const uint32_t rest = (k << symbolBits) & (tableSize - 1);
        const LZHDecode::Entry position = positions[rest >> (SymbolTableBits - AuxTableBits)];
        const int codeBits = LZHDecode::LengthOf(position) - LZHDecode::ExtraOf(position);
        if (LZHDecode::IsTree(position) || codeBits > room) {
            table[k++] = match;
            continue;
        }
        const LZHDecode::Entry combined =
            LZHDecode::CombinedEntry(LZHDecode::ValueOf(match), static_cast<uint32_t>(symbolBits), position);
        const uint32_t next = k + (1u << (room - codeBits));
        for (; k < next; ++k) table[k] = combined;
    }
}

}  // namespace

bool LZHCoderFrozen::BuildDecodeTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table,
                                      LZHDecode::TableKind kind) {
    switch (BuildTable(lengths, m, t, table, kind)) {
    case TableBuild::Built:
        return true;
    case TableBuild::Incomplete:
        return false;
    case TableBuild::Corrupt:
        break;
    }
    return FailCorruptTable();
}

LZHCoderFrozen::TableBuild LZHCoderFrozen::BuildTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table,
                                                      LZHDecode::TableKind kind, const LZHDecode::Entry* positions) {
    const uint32_t tableSize = 1u << t;
    if (m > MaxSymbolLengths) return TableBuild::Corrupt;  // more symbols than the sort below holds
    // The lengths are counted in four interleaved histograms, so that runs of equal lengths do
    // not wait on each other's increments. A length above MaxCodeLength counts in a slot of
    // its own, which makes the code corrupt.
    constexpr int TooLong = MaxCodeLength + 1;
    uint32_t counts[4][TooLong + 1] = {};
    int s = 0;
    for (; s + 4 <= m; s += 4) {
        for (int j = 0; j < 4; ++j) ++counts[j][std::min<int>(lengths[s + j], TooLong)];
    }
    for (; s < m; ++s) ++counts[0][std::min<int>(lengths[s], TooLong)];
    uint32_t count[TooLong + 1];
    for (int len = 0; len <= TooLong; ++len) count[len] = counts[0][len] + counts[1][len] + counts[2][len] + counts[3][len];
    if (count[TooLong] != 0) return TableBuild::Corrupt;
    if (count[0] == static_cast<uint32_t>(m)) {
        // No symbol is used: accepted as a code a block never decodes with.
        for (uint32_t k = 0; k < tableSize; ++k) table[k] = LZHDecode::UnusedEntry;
        return TableBuild::Built;
    }

    // The code space the lengths fill, left-justified in MaxCodeLength bits, in exact arithmetic.
    uint32_t filled = 0;
    for (int len = 1; len <= MaxCodeLength; ++len) filled += count[len] << (MaxCodeLength - len);
    if (filled != 0x10000) return TableBuild::Incomplete;  // incomplete or over-full

    // The used symbols in code order: by length, and by symbol within a length (a counting
    // sort). A length's codes then fill consecutive runs of one size.
    uint16_t sorted[MaxSymbolLengths];
    uint32_t next[MaxCodeLength + 1];
    next[1] = 0;
    for (int len = 1; len < MaxCodeLength; ++len) next[len + 1] = next[len] + count[len];
    // Four lengths at a time, so that the runs of zero lengths pass quickly.
    for (s = 0; s + 4 <= m; s += 4) {
        uint64_t four;
        std::memcpy(&four, lengths + s, sizeof four);
        if (four == 0) continue;
        for (int j = s; j < s + 4; ++j) {
            const int len = lengths[j];
            if (len != 0) sorted[next[len]++] = static_cast<uint16_t>(j);
        }
    }
    for (; s < m; ++s) {
        const int len = lengths[s];
        if (len != 0) sorted[next[len]++] = static_cast<uint16_t>(s);
    }

    // The codes of t bits or fewer, shortest first.
    uint32_t i = 0;
    uint32_t k = 0;
    for (int len = 1; len <= t && len <= MaxCodeLength; ++len) {
        const uint32_t weight = 1u << (t - len);
        for (const uint32_t end = i + count[len]; i < end; ++i, k += weight) {
            const uint32_t symbol = sorted[i];
            const LZHDecode::Entry entry = LZHDecode::SymbolEntry(symbol, static_cast<uint32_t>(len), kind);
            if (positions != nullptr && t == SymbolTableBits && symbol >= static_cast<uint32_t>(FirstMatchSymbol)) {
                FillMatchSlots(table, k, k + weight, entry, positions);
            } else if (weight >= 4) {
                for (uint32_t e = k; e < k + weight; e += 4) {
                    table[e] = entry;
                    table[e + 1] = entry;
                    table[e + 2] = entry;
                    table[e + 3] = entry;
                }
            } else {
                table[k] = entry;
                if (weight == 2) table[k + 1] = entry;
            }
        }
    }
    if (i == static_cast<uint32_t>(m) - count[0]) return TableBuild::Built;

    // Table entries that no code of t bits or fewer fills lead into the tree.
    for (uint32_t e = k; e < tableSize; ++e) table[e] = LZHDecode::EmptyEntry;

    uint32_t avail = static_cast<uint32_t>(m);
    // A new tree node, or 0 when the tree is full (node 0 is never a tree node).
    auto newNode = [&]() -> uint16_t {
        if (avail >= static_cast<uint32_t>(TreeNodeLimit)) return 0;
        decoder.treeLeft[avail] = 0;
        decoder.treeRight[avail] = 0;
        return static_cast<uint16_t>(avail++);
    };
    const uint32_t mask = 1u << (15 - t);
    uint32_t code = k << (MaxCodeLength - t);  // left-justified in MaxCodeLength bits
    for (int len = t + 1; len <= MaxCodeLength; ++len) {
        const uint32_t weight = 1u << (MaxCodeLength - len);
        for (const uint32_t end = i + count[len]; i < end; ++i, code += weight) {
            const uint16_t symbol = sorted[i];
            // Codes are placed shortest first, so a longer code never passes a leaf: an entry
            // or slot on its way is empty or a node.
            LZHDecode::Entry& root = table[code >> (MaxCodeLength - t)];
            if (root == LZHDecode::EmptyEntry) {
                const uint16_t node = newNode();
                if (node == 0) return TableBuild::Corrupt;
                root = LZHDecode::TreeEntry(node);
            }
            if (!LZHDecode::IsTree(root)) return TableBuild::Corrupt;
            uint16_t node = static_cast<uint16_t>(LZHDecode::ValueOf(root));
            uint32_t c = code;
            for (int step = len - t; step > 1; --step) {
                uint16_t& child = (c & mask) != 0 ? decoder.treeRight[node] : decoder.treeLeft[node];
                if (child == 0) {
                    child = newNode();
                    if (child == 0) return TableBuild::Corrupt;
                }
                if (child >= TreeNodeLimit) return TableBuild::Corrupt;
                node = child;
                c = (c << 1) & 0xFFFF;
            }
            ((c & mask) != 0 ? decoder.treeRight[node] : decoder.treeLeft[node]) = symbol;
        }
    }
    return TableBuild::Built;
}

void LZHCoderFrozen::CombineMatchEntries() {
    LZHDecode::Entry* const table = decoder.symbolLookup;
    const LZHDecode::Entry* const positions = decoder.auxLookup;
    constexpr uint32_t tableSize = 1u << SymbolTableBits;
    // Every entry of a code of length len fills the 2^(SymbolTableBits - len) slots after the
    // first, which is a multiple of that count; a tree entry fills one slot.
    uint32_t k = 0;
    while (k < tableSize) {
        const LZHDecode::Entry e = table[k];
        if (LZHDecode::IsTree(e)) {
            ++k;
            continue;
        }
        const uint32_t end = k + (1u << (SymbolTableBits - LZHDecode::LengthOf(e)));
        if (!LZHDecode::IsLiteral(e)) FillMatchSlots(table, k, end, e, positions);
        k = end;
    }
}

bool LZHCoderFrozen::FailCorruptTable() {
    Fail(ResultCorruptData);
    return false;
}

int LZHCoderFrozen::LookupCode(const LZHDecode::Entry* table, int m, int t) const {
    const LZHDecode::Entry e = table[decoder.nextBits >> (16 - t)];
    if (!LZHDecode::IsTree(e)) return static_cast<int>(LZHDecode::ValueOf(e));
    int length = 0;
    return LZHDecode::WalkTree(e, static_cast<uint32_t>(decoder.nextBits) << (16 + t), t, static_cast<uint32_t>(m), decoder.treeLeft,
                               decoder.treeRight, length);
}

namespace {

// Resume points of ReadAuxLengths, then its internal step, never pushed.
enum : int32_t {
    kAuxCount = 1,        // GetBits(w) for the count n
    kAuxSingleValue = 2,  // GetBits(w) for the single value (n = 0)
    kAuxShortLength = 3,  // FillBits(3) for a length below 7
    kAuxLongLength = 4,   // FillBits(c - 3) for a length of 7 or more
    kAuxZeroCount = 5,    // GetBits(2) for the zero count after the special index
    kAuxNextLength,       // the next length, or the table once all n are read
};

// Resume points of ReadSymbolLengths, then its internal step, never pushed.
enum : int32_t {
    kSymbolCount = 1,        // GetBits(9) for the count n
    kSymbolSingleValue = 2,  // GetBits(9) for the single value (n = 0)
    kSymbolLengthCode = 3,   // FillBits consuming a length-code symbol
    kSymbolShortRun = 4,     // GetBits(4) of a short zero run
    kSymbolLongRun = 5,      // GetBits(9) of a long zero run
    kSymbolNextLength,       // the next length-code symbol, or the table once all n are read
};

}  // namespace

// Reads a length or position code table of m lengths with a w-bit count; after the length at
// index special a 2-bit field gives up to three zero lengths (special is NoSpecialIndex for the
// position code). kind says whether the symbols carry extra bits (DecodeEntry.h). usable is
// false when the lengths form no code: the stream cannot go on.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::ReadAuxLengths(int m, int w, int special, LZHDecode::TableKind kind,
                                                            bool& usable) {
    int i = 0;  // index of the next length
    int n = 0;  // count of the lengths the table stores
    int c = 0;  // the length being consumed
    auto consuming = [&] { return std::tie(i, n, c); };
    auto skipping = [&] { return std::tie(i, n); };
    uint16_t field = 0;

    int32_t step = PopTag();
    switch (step) {
    case FreshEntry:
        step = kAuxCount;
        break;
    case kAuxShortLength:
    case kAuxLongLength:
        RestoreValues(consuming());
        break;
    case kAuxZeroCount:
        RestoreValues(skipping());
        break;
    }

    for (;;) {
        switch (step) {
        case kAuxCount:
            if (const RoutineResult r = GetBits(w, field); r != Done) return StopAt(kAuxCount, r);
            n = field;
            step = n == 0 ? kAuxSingleValue : kAuxNextLength;
            break;

        case kAuxSingleValue: {
            if (const RoutineResult r = GetBits(w, field); r != Done) return StopAt(kAuxSingleValue, r);
            LZHDecode::FillSingleValueTable(field, m, decoder.readAuxLen, decoder.auxLookup, AuxLookupSize, kind);
            usable = true;
            return Done;
        }

        case kAuxNextLength:
            if (i >= n) {
                for (; i < m; ++i) decoder.readAuxLen[i] = 0;
                usable = BuildDecodeTable(decoder.readAuxLen, m, AuxTableBits, decoder.auxLookup, kind);
                return Done;
            }
            c = decoder.nextBits >> (LZHDecoderState::LookaheadBits - ShortAuxLengthWidth);
            if (c == UnaryLengthMark) {
                uint32_t mask = 1u << (LZHDecoderState::LookaheadBits - 1 - ShortAuxLengthWidth);
                for (; (decoder.nextBits & mask) != 0; mask >>= 1) ++c;
            }
            // The unary form reaches 20; the code lengths of this format stop at 16.
            if (c > MaxCodeLength) return Fail(ResultCorruptData);
            step = c <= LongestShortAuxLength ? kAuxShortLength : kAuxLongLength;
            break;

        case kAuxShortLength:
        case kAuxLongLength: {
            if (const RoutineResult r = FillBits(AuxLengthWidth(c)); r != Done) return StopAt(step, r, consuming());
            if (i >= MaxAuxLengths) return Fail(ResultCorruptData);
            decoder.readAuxLen[i++] = static_cast<uint16_t>(c);
            step = i == special ? kAuxZeroCount : kAuxNextLength;
            break;
        }

        case kAuxZeroCount:
            if (const RoutineResult r = GetBits(ZeroSkipWidth, field); r != Done) {
                return StopAt(kAuxZeroCount, r, skipping());
            }
            for (int z = field; z > 0; --z) {
                if (i >= MaxAuxLengths) return Fail(ResultCorruptData);
                decoder.readAuxLen[i++] = 0;
            }
            step = kAuxNextLength;
            break;

        default:
            // Only tags of this routine are ever popped here.
            return Fail(ResultCorruptData);
        }
    }
}

// Reads the symbol code's table: a 9-bit count, then the lengths in the length code, with runs
// of zero lengths (symbols 0 to 2). usable is false when the lengths form no code.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::ReadSymbolLengths(bool& usable) {
    int i = 0;  // index of the next length
    int n = 0;  // count of the lengths the table stores
    int x = 0;  // the length-code symbol being consumed
    auto consuming = [&] { return std::tie(i, n, x); };
    auto reading = [&] { return std::tie(i, n); };
    uint16_t field = 0;
    int run = 0;  // zero lengths to store

    int32_t step = PopTag();
    switch (step) {
    case FreshEntry:
        step = kSymbolCount;
        break;
    case kSymbolLengthCode:
        RestoreValues(consuming());
        break;
    case kSymbolShortRun:
    case kSymbolLongRun:
        RestoreValues(reading());
        break;
    }

    // Stores `run` zero lengths; false when they do not fit the table.
    auto storeZeros = [&] {
        for (; run > 0; --run) {
            if (i >= MaxSymbolLengths) return false;
            decoder.readSymbolLen[i++] = 0;
        }
        return true;
    };

    for (;;) {
        switch (step) {
        case kSymbolCount:
            if (const RoutineResult r = GetBits(SymbolCountWidth, field); r != Done) {
                return StopAt(kSymbolCount, r);
            }
            n = field;
            step = n == 0 ? kSymbolSingleValue : kSymbolNextLength;
            break;

        case kSymbolSingleValue: {
            if (const RoutineResult r = GetBits(SymbolCountWidth, field); r != Done) {
                return StopAt(kSymbolSingleValue, r);
            }
            LZHDecode::FillSingleValueTable(field, SymbolCount, decoder.readSymbolLen, decoder.symbolLookup,
                                            1 << SymbolTableBits);
            usable = true;
            return Done;
        }

        case kSymbolNextLength:
            if (i >= n) {
                for (; i < SymbolCount; ++i) decoder.readSymbolLen[i] = 0;
                usable = BuildDecodeTable(decoder.readSymbolLen, SymbolCount, SymbolTableBits, decoder.symbolLookup);
                return Done;
            }
            x = LookupCode(decoder.auxLookup, LengthCodeCount, AuxTableBits);
            if (x < 0) return Fail(ResultCorruptData);
            step = kSymbolLengthCode;
            [[fallthrough]];

        case kSymbolLengthCode:
            if (const RoutineResult r = FillBits(decoder.readAuxLen[x]); r != Done) {
                return StopAt(kSymbolLengthCode, r, consuming());
            }
            if (x > LengthSymbolOffset) {
                if (i >= MaxSymbolLengths) return Fail(ResultCorruptData);
                decoder.readSymbolLen[i++] = static_cast<uint16_t>(x - LengthSymbolOffset);
                step = kSymbolNextLength;
            } else if (x == ZeroLengthSymbol) {
                run = 1;
                if (!storeZeros()) return Fail(ResultCorruptData);
                step = kSymbolNextLength;
            } else {
                step = x == ShortZeroRunSymbol ? kSymbolShortRun : kSymbolLongRun;
            }
            break;

        case kSymbolShortRun:
            if (const RoutineResult r = GetBits(ShortRunWidth, field); r != Done) {
                return StopAt(kSymbolShortRun, r, reading());
            }
            run = field + ShortRunMin;
            if (!storeZeros()) return Fail(ResultCorruptData);
            step = kSymbolNextLength;
            break;

        case kSymbolLongRun:
            if (const RoutineResult r = GetBits(LongRunWidth, field); r != Done) {
                return StopAt(kSymbolLongRun, r, reading());
            }
            run = field + LongRunMin;
            if (!storeZeros()) return Fail(ResultCorruptData);
            step = kSymbolNextLength;
            break;

        default:
            // Only tags of this routine are ever popped here.
            return Fail(ResultCorruptData);
        }
    }
}
