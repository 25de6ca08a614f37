// The LHA lh4-lh7 compressed stream: its constants, the parameters of the four methods, and how
// a match's length and position are coded. The plug-in's engine and the tool's own compressor
// both read and write the stream through these facts; the values each coder chooses for itself
// (buffer sizes, search depths) stay with that coder.
#pragma once

#include <bit>
#include <cstdint>

namespace LZHFormat {

// A block: a 16-bit item count, the three code tables, then the items.
inline constexpr int ItemCountWidth = 16;
inline constexpr int MaxBlockItems = (1 << ItemCountWidth) - 1;

// The symbol alphabet: 256 literals, then the match lengths.
inline constexpr int SymbolCount = 510;
inline constexpr int SymbolCountWidth = 9;        // bits of the symbol-length count field
inline constexpr int MaxSymbolLengths = 511;      // symbol lengths a table may store (510 is spare)
inline constexpr int MatchThreshold = 3;          // shortest match: symbol 256
inline constexpr int MaxMatch = 256;              // longest match: symbol 509
inline constexpr int FirstMatchSymbol = 256;
inline constexpr int MatchSymbolOffset = FirstMatchSymbol - MatchThreshold;  // match length = symbol - 253
static_assert(MaxMatch + MatchSymbolOffset == SymbolCount - 1);
inline constexpr int MaxCodeLength = 16;

// The byte every position of the window holds before the stream has written it.
inline constexpr uint8_t InitialWindowByte = 0x20;

// The code-length code (the alphabet the symbol lengths are written in) and the position code
// are stored as aux tables (AuxLengths.h).
inline constexpr int LengthCodeCount = 19;
inline constexpr int LengthCountWidth = 5;        // bits of the length code's count field
inline constexpr int LengthCodeSpecialIndex = 3;  // a 2-bit zero count follows the third length
inline constexpr int NoSpecialIndex = -1;         // a value no table index equals
inline constexpr int MaxAuxLengths = 20;          // aux lengths a table may store

// The symbol-length table, coded with the length code (LengthRuns.h): symbols 0 to 2 stand for
// zero lengths, symbol L + 2 for the length L.
inline constexpr int ZeroLengthSymbol = 0;     // one zero length
inline constexpr int ShortZeroRunSymbol = 1;   // 3..18 zero lengths, 4-bit count - 3
inline constexpr int LongZeroRunSymbol = 2;    // 20..531 zero lengths, 9-bit count - 20
inline constexpr int LengthSymbolOffset = 2;   // length L is coded as symbol L + 2
inline constexpr int ShortRunMin = 3;
inline constexpr int ShortRunMax = 18;
inline constexpr int LongRunMin = 20;
inline constexpr int ShortRunWidth = 4;
inline constexpr int LongRunWidth = 9;

// Aux table lengths: up to 6 in 3 bits; longer ones as 111, a 1 per unit above 7 and a closing
// 0. After the length at the special index a 2-bit field skips up to three zero lengths.
inline constexpr int LongestShortAuxLength = 6;
inline constexpr int ShortAuxLengthWidth = 3;
inline constexpr int UnaryLengthMark = (1 << ShortAuxLengthWidth) - 1;  // the 3 bits that open a long length
inline constexpr int UnaryLengthOffset = 3;    // a long length L takes L - 3 bits
inline constexpr int ZeroSkipWidth = 2;
inline constexpr int MaxZeroSkip = 3;          // zero lengths one skip field covers

// The methods: the dictionary a position reaches into, the position codes a block's position
// table holds (one per bit length of a position, 0 to dictBits) and its count field's width.
struct MethodFormat {
    const char* id;  // the method id of an archive member
    uint8_t dictBits;
    uint8_t positionCodes;
    uint8_t positionCountWidth;

    constexpr uint32_t DictSize() const { return uint32_t{1} << dictBits; }
};

inline constexpr uint32_t FirstMethod = 4;
inline constexpr uint32_t LastMethod = 7;
// Indexed by method - FirstMethod.
inline constexpr MethodFormat Methods[LastMethod - FirstMethod + 1] = {
    {"-lh4-", 12, 13, 4},
    {"-lh5-", 13, 14, 4},
    {"-lh6-", 15, 16, 5},
    {"-lh7-", 16, 17, 5},
};
inline constexpr int MaxPositionCodes = 17;  // lh7's, the most of any method
static_assert(Methods[LastMethod - FirstMethod].positionCodes == MaxPositionCodes);
static_assert([] {
    for (const MethodFormat& m : Methods) {
        if (m.positionCodes != m.dictBits + 1) return false;
    }
    return true;
}());

// The methods these facts describe: lh4 to lh7.
constexpr bool IsDecodableMethod(uint32_t method) { return method >= FirstMethod && method <= LastMethod; }
constexpr const MethodFormat& FormatOf(uint32_t method) { return Methods[method - FirstMethod]; }

// The symbol of a match of length bytes.
constexpr int MatchSymbol(int length) { return length + MatchSymbolOffset; }

// A match's position is its distance minus one. Its code is the bit length of the position (0
// for 0), and for a code of 2 or more the code - 1 bits below the leading 1 follow.
constexpr int PositionCode(uint32_t position) { return std::bit_width(position); }
constexpr int PositionExtraBits(uint32_t code) { return code >= 2 ? static_cast<int>(code) - 1 : 0; }
// The position a code stands for before its extra bits are added: 0, 1, 2, 4, 8, ...
constexpr uint32_t PositionBase(uint32_t code) { return (1u << code) >> 1; }

}  // namespace LZHFormat
