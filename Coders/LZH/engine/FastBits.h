// The bit reader of the decoder's fast paths (DecoderFastPath.cpp, BlockHeaderFastPath.cpp): a
// 64-bit accumulator refilled with one 8-byte load, over the engine's copy of the input block.
// A fast path takes the resumable bit state (nextBits, pendingByte, pendingBits, inputPos; see
// BitInput.cpp) into an accumulator, and writes it back in that form before it returns. The
// caller checks that every byte a refill may load lies inside the input block.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "Coders/LZH/engine/LZHDecoderState.h"

namespace LZHFastBits {

inline constexpr int AccumulatorBits = 64;
// A refill tops the accumulator up to at least RefillBits with whole bytes, reading the 8 bytes
// after the last byte taken.
inline constexpr int RefillBits = AccumulatorBits - 8;
inline constexpr int RefillReadBytes = 8;

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
        v = __builtin_bswap64(v);
#else
        v = ((v & 0x00000000FFFFFFFFull) << 32) | (v >> 32);
        v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
#endif
    }
    return v;
}

// `count` valid bits at the top of `acc`, the stream's next bit highest; `pos` is the index of
// the last byte taken into acc.
struct BitState {
    uint64_t acc;
    int count;
    int64_t pos;
};

inline BitState Load(const LZHDecoderState& d) {
    BitState b{static_cast<uint64_t>(d.nextBits) << 48, LZHDecoderState::LookaheadBits, d.inputPos};
    if (d.pendingBits != 0) {
        const uint64_t unread = d.pendingByte & ((1u << d.pendingBits) - 1u);
        b.acc |= unread << (48 - d.pendingBits);
        b.count += d.pendingBits;
    }
    return b;
}

// Fills acc to at least RefillBits with whole bytes; bits of a partly loaded byte below
// `count` are the stream's own and are loaded again, unchanged, by the next refill.
inline void Refill(uint64_t& acc, int& count, int64_t& pos, const uint8_t* in) {
    acc |= LoadBigEndian64(in + pos + 1) >> count;
    pos += (63 - count) >> 3;
    count |= RefillBits;
}

// Writes the state back: 16 bits into nextBits, whole bytes read ahead given back. entryPos is
// inputPos as Load found it (pendingByte is the byte at inputPos once the fast path took one).
inline void Store(BitState b, int64_t entryPos, LZHDecoderState& d) {
    Refill(b.acc, b.count, b.pos, d.inputCopy);
    int extra = b.count - LZHDecoderState::LookaheadBits;
    while (extra > 8) {
        --b.pos;
        extra -= 8;
    }
    d.nextBits = static_cast<uint16_t>(b.acc >> 48);
    if (b.pos != entryPos) d.pendingByte = d.inputCopy[b.pos];
    d.pendingBits = static_cast<uint8_t>(extra);
    d.inputPos = b.pos;
}

}  // namespace LZHFastBits
