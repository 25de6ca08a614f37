// Constants of the LHA lh4-lh7 compressed stream, shared by the decoder and the encoder.
#pragma once

#include <cstdint>

namespace LZHFormat {

inline constexpr int SymbolCount = 510;           // 256 literals and 254 match lengths
inline constexpr int SymbolCountWidth = 9;        // bits of the symbol-length count field
inline constexpr int LengthCodeCount = 19;        // alphabet of the code-length code
inline constexpr int LengthCountWidth = 5;        // bits of the length-code count field
inline constexpr int LengthCodeSpecialIndex = 3;  // a 2-bit zero count follows length 2
inline constexpr int NoSpecialIndex = -1;         // a value no table index equals
inline constexpr int ItemCountWidth = 16;         // bits of a block's item count
inline constexpr int MaxCodeLength = 16;
inline constexpr int MaxAuxLengths = 20;          // aux lengths a table may store
inline constexpr int MaxSymbolLengths = 511;      // symbol lengths a table may store (510 is spare)
inline constexpr int MatchThreshold = 3;          // shortest match: symbol 256
inline constexpr int MaxMatch = 256;              // longest match: symbol 509
inline constexpr int FirstMatchSymbol = 256;
inline constexpr int MatchSymbolOffset = 253;     // match length = symbol - 253
inline constexpr uint8_t InitialWindowByte = 0x20;

// The symbol-length table, coded with the length code: symbols 0 to 2 stand for zero lengths,
// symbol L + 2 for the length L.
inline constexpr int ZeroLengthSymbol = 0;     // one zero length
inline constexpr int ShortZeroRunSymbol = 1;   // 3..18 zero lengths, 4-bit count - 3
inline constexpr int LongZeroRunSymbol = 2;    // 20..531 zero lengths, 9-bit count - 20
inline constexpr int LengthSymbolOffset = 2;   // length L is coded as symbol L + 2
inline constexpr int ShortRunMin = 3;
inline constexpr int ShortRunMax = 18;
inline constexpr int LongRunMin = 20;
inline constexpr int ShortRunWidth = 4;
inline constexpr int LongRunWidth = 9;

// The length and position code tables: lengths up to 6 take 3 bits; longer ones are 111, a 1
// per unit above 7 and a closing 0. After the length at the special index a 2-bit field skips
// up to three zero lengths.
inline constexpr int LongestShortAuxLength = 6;
inline constexpr int ShortAuxLengthWidth = 3;
inline constexpr int UnaryLengthOffset = 3;    // a long length L takes L - 3 bits
inline constexpr int ZeroSkipWidth = 2;
inline constexpr int MaxZeroSkip = 3;          // zero lengths one skip field covers

// Decoding tables.
inline constexpr int SymbolTableBits = 12;
inline constexpr int AuxTableBits = 8;
inline constexpr int TreeNodeLimit = 1020;        // node values at or above this are never valid

// Engine buffers.
inline constexpr uint32_t InputCopySize = 0x50002;    // 327,682: also the decoder's output buffer size
inline constexpr uint32_t DecoderOutputBufferSize = 0x50002;
inline constexpr uint32_t OutputChunkSize = 0x8001;   // 32,769: the compressor's output chunk
inline constexpr int SymbolLookupSize = 4097;
inline constexpr int AuxLookupSize = 256;

// The compressor's fixed dictionary.
inline constexpr int EncoderDictBits = 14;
inline constexpr int EncoderDictSize = 1 << EncoderDictBits;  // 16,384
inline constexpr int EncoderPositionCodes = 15;
inline constexpr int EncoderPositionWidth = 5;
inline constexpr int ItemBufferSize = 32769;
inline constexpr int BlockFlushThreshold = 32744;

// The compressor's window: history, the stretch the positions walk through, and the lookahead
// that a MaxMatch-byte comparison from the last position reads, with one byte to spare.
inline constexpr int EncoderWindowSize = 2 * EncoderDictSize + MaxMatch + 1;  // 33,025

// Parameters of the four decodable methods, indexed by method - 4.
struct MethodParameters {
    uint8_t dictBits;
    uint8_t positionCodes;
    uint8_t positionWidth;
    int32_t windowSize;
};
inline constexpr MethodParameters Methods[4] = {
    {12, 13, 4, 0x6800},   // lh4
    {13, 14, 4, 0x6800},   // lh5
    {15, 16, 5, 0x8000},   // lh6
    {16, 17, 5, 0x10000},  // lh7
};
inline constexpr uint32_t FirstMethod = 4;
inline constexpr uint32_t LastMethod = 7;
static_assert(LastMethod - FirstMethod + 1 == sizeof Methods / sizeof Methods[0]);
inline constexpr int MaxPositionCodes = 17;  // lh7's, the most of any method
static_assert(Methods[LastMethod - FirstMethod].positionCodes == MaxPositionCodes);
// A method codes every bit length of its positions: 0 to dictBits.
static_assert([] {
    for (const MethodParameters& m : Methods) {
        if (m.positionCodes != m.dictBits + 1) return false;
    }
    return true;
}());

// The methods the decompressor reads: lh4 to lh7.
constexpr bool IsDecodableMethod(uint32_t method) { return method >= FirstMethod && method <= LastMethod; }
// The parameters of a decodable method.
constexpr const MethodParameters& ParametersOf(uint32_t method) { return Methods[method - FirstMethod]; }

}  // namespace LZHFormat
