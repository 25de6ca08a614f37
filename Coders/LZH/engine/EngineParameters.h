// The engine's own sizes: its buffers, decoding tables and the compressor's fixed dictionary.
// The stream's facts are in the format core (Coders/LZH/format/).
#pragma once

#include <cstdint>

#include "Coders/LZH/format/StreamFormat.h"

namespace LZHEngine {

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
inline constexpr int EncoderWindowSize = 2 * EncoderDictSize + LZHFormat::MaxMatch + 1;  // 33,025

// The decoder's window of each method, indexed by method - 4: the size of the input blocks the
// host hands over and of the output ring.
inline constexpr int32_t WindowSizes[] = {0x6800, 0x6800, 0x8000, 0x10000};
static_assert(sizeof WindowSizes / sizeof WindowSizes[0] == LZHFormat::LastMethod - LZHFormat::FirstMethod + 1);
constexpr int32_t WindowSizeOf(uint32_t method) { return WindowSizes[method - LZHFormat::FirstMethod]; }
// The ring holds every byte a match may reach back to.
static_assert([] {
    for (uint32_t m = LZHFormat::FirstMethod; m <= LZHFormat::LastMethod; ++m) {
        if (static_cast<uint32_t>(WindowSizeOf(m)) < LZHFormat::FormatOf(m).DictSize()) return false;
    }
    return true;
}());

}  // namespace LZHEngine
