// The entry format of the decoder's lookup tables, and the walk through the tree that codes
// longer than a table's index bits continue in. BuildDecodeTable writes the entries once per
// table; the resumable decoding routines and the fast path read the same tables.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Coders/LZH/engine/EngineParameters.h"

namespace LZHDecode {

// One 32-bit table entry:
//   bits 0-5    the bits the entry's code takes: the code's length, and for a position code
//               also the extra bits that follow it (0 for a one-symbol table without extra bits)
//   bits 8-17   the value: the symbol, or for a tree entry the tree node to walk from
//   bits 24-28  a position code's extra bits (0 for every other symbol)
//   bit 30      combined entry, in a symbol table: a match whose position code follows its
//               symbol's code inside the table's index bits. Its length field counts the
//               symbol's code, the position code and its extra bits, bits 24-28 hold the extra
//               bits, and bits 18-22 the position code.
//   bit 31      tree entry: the code is longer than the table's index bits
// A value at or above TreeNodeLimit in a tree entry leads nowhere: decoding with it is
// corrupt data. The all-zero entry marks a slot as not yet filled while a table is built.
using Entry = uint32_t;

// Six bits, so that a 64-bit shift by the entry's length needs no mask on x86-64.
inline constexpr int LengthBits = 6;
inline constexpr uint32_t LengthMask = (1u << LengthBits) - 1;
inline constexpr int ValueShift = 8;
inline constexpr int ValueBits = 10;
inline constexpr uint32_t ValueMask = (1u << ValueBits) - 1;
inline constexpr int ExtraShift = 24;
inline constexpr int ExtraFieldBits = 5;
inline constexpr uint32_t ExtraMask = (1u << ExtraFieldBits) - 1;
inline constexpr int PositionCodeShift = 18;
inline constexpr int PositionCodeFieldBits = 5;
inline constexpr uint32_t PositionCodeMask = (1u << PositionCodeFieldBits) - 1;
inline constexpr Entry CombinedFlag = 1u << 30;
inline constexpr Entry TreeFlag = 1u << 31;

using LZHFormat::PositionBase;
using LZHFormat::PositionExtraBits;
inline constexpr int MaxExtraBits = PositionExtraBits(LZHFormat::MaxPositionCodes - 1);

static_assert(LZHFormat::MaxCodeLength + MaxExtraBits <= static_cast<int>(LengthMask), "a code and its extra bits fit the length field");
static_assert(LengthBits <= ValueShift && ValueShift + ValueBits <= ExtraShift && ExtraShift + ExtraFieldBits < 31,
              "the fields do not overlap");
static_assert(MaxExtraBits <= static_cast<int>(ExtraMask), "extra bit counts fit their field");
static_assert(LZHFormat::MaxPositionCodes - 1 <= static_cast<int>(PositionCodeMask), "position codes fit their field");
static_assert(ValueShift + ValueBits <= PositionCodeShift && PositionCodeShift + PositionCodeFieldBits <= ExtraShift &&
                  ExtraShift + ExtraFieldBits <= 30,
              "the fields of a combined entry do not overlap its flag or each other");
static_assert(LZHEngine::SymbolTableBits + MaxExtraBits <= static_cast<int>(LengthMask),
              "a combined entry's symbol code, position code and extra bits fit the length field");
static_assert(LZHEngine::TreeNodeLimit <= static_cast<int>(ValueMask), "every tree node fits the value field");
static_assert(LZHFormat::SymbolCount <= LZHEngine::TreeNodeLimit, "symbols lie below the tree nodes");

// Which symbols carry extra bits after their code: a table of position codes, or none.
enum class TableKind { Plain, Positions };

constexpr int ExtraBitsOf(TableKind kind, uint32_t symbol) {
    return kind == TableKind::Positions ? PositionExtraBits(symbol) : 0;
}
constexpr Entry SymbolEntry(uint32_t symbol, uint32_t length, TableKind kind = TableKind::Plain) {
    const uint32_t extra = static_cast<uint32_t>(ExtraBitsOf(kind, symbol));
    return (extra << ExtraShift) | (symbol << ValueShift) | (length + extra);
}
constexpr Entry TreeEntry(uint32_t node) { return TreeFlag | (node << ValueShift); }
// The entry of a code that decodes nothing: an all-zero length table, or a one-symbol table
// whose symbol lies outside the alphabet.
inline constexpr Entry UnusedEntry = TreeEntry(ValueMask);
inline constexpr Entry EmptyEntry = 0;

// The table of a one-value code (a count of 0, then the value): every one of its `slots`
// entries decodes to the value without consuming bits, or to UnusedEntry for a value outside
// the alphabet of m symbols; the m code lengths become 0.
inline void FillSingleValueTable(uint32_t value, int m, uint16_t* lengths, Entry* table, int slots,
                                 TableKind kind = TableKind::Plain) {
    std::fill_n(lengths, m, uint16_t{0});
    std::fill_n(table, slots, value < static_cast<uint32_t>(m) ? SymbolEntry(value, 0, kind) : UnusedEntry);
}

constexpr bool IsTree(Entry e) { return (e & TreeFlag) != 0; }
constexpr uint32_t ValueOf(Entry e) { return (e >> ValueShift) & ValueMask; }
constexpr int LengthOf(Entry e) { return static_cast<int>(e & LengthMask); }
constexpr int ExtraOf(Entry e) { return static_cast<int>((e >> ExtraShift) & ExtraMask); }
constexpr bool IsCombined(Entry e) { return (e & CombinedFlag) != 0; }
constexpr uint32_t PositionCodeOf(Entry e) { return (e >> PositionCodeShift) & PositionCodeMask; }
// A match symbol (its value and code length) joined with the entry of the position code that
// follows it (a symbol entry of a position table).
constexpr Entry CombinedEntry(uint32_t symbol, uint32_t symbolLength, Entry position) {
    return CombinedFlag | (static_cast<uint32_t>(ExtraOf(position)) << ExtraShift) | (ValueOf(position) << PositionCodeShift) |
           (symbol << ValueShift) | (symbolLength + static_cast<uint32_t>(LengthOf(position)));
}
// A literal's entry (not a tree entry, symbol below the match symbols), in one comparison.
inline constexpr Entry FirstMatchEntry = SymbolEntry(LZHFormat::FirstMatchSymbol, 0);
constexpr bool IsLiteral(Entry e) { return e < FirstMatchEntry; }
constexpr uint8_t LiteralOf(Entry e) { return static_cast<uint8_t>(e >> ValueShift); }

// Follows a tree entry one bit per step. `bits` holds the code's bits after the table's
// `tableBits`, next bit highest; the walk takes at most MaxCodeLength - tableBits of them, so
// stale or looping nodes cannot hold the decoder. Returns the symbol (below `alphabet`) and
// its code length, or -1 when the tree leads nowhere (corrupt data).
inline int WalkTree(Entry e, uint32_t bits, int tableBits, uint32_t alphabet, const uint16_t* left,
                    const uint16_t* right, int& length) {
    uint32_t v = ValueOf(e);
    for (int bit = tableBits; bit < LZHFormat::MaxCodeLength; ++bit) {
        if (v >= static_cast<uint32_t>(LZHEngine::TreeNodeLimit)) return -1;
        v = (bits & 0x80000000u) != 0 ? right[v] : left[v];
        bits <<= 1;
        if (v < alphabet) {
            length = bit + 1;
            return static_cast<int>(v);
        }
    }
    return -1;
}

}  // namespace LZHDecode
