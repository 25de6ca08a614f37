// Bit output of the compressor: bits are packed most significant first and every completed
// byte goes straight into the caller's output buffer. A byte that completes the 32,769-byte
// output chunk suspends the whole compressor; the resumed write starts the next chunk at 0.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

// Index of the last byte of an output chunk: storing a byte here completes the chunk.
constexpr uint32_t LastChunkIndex = OutputChunkSize - 1;

}  // namespace

// Resume points of WriteBits: the chunk filled with the byte that completed the pending byte,
// or with the second byte of the value.
enum : int32_t { kWriteBitsAfterFirstByte = 1, kWriteBitsAfterSecondByte = 2 };

// Appends the low `count` bits of `value` (0..16 bits; higher bits of value must be zero).
LZHCoderFrozen::RoutineResult LZHCoderFrozen::WriteBits(int count, uint16_t value) {
    // x: the value; n: how many of its low bits are still to be stored once the pending byte
    // has been completed.
    uint32_t x = value;
    int n = count;
    auto saved = [&] { return std::tie(x, n); };

    // Reports a full chunk to the caller and keeps what is still to be written.
    auto chunkFull = [&](int32_t tag) {
        if (encoder.outCount != nullptr) *encoder.outCount = encoder.chunkPos + 1;
        return Suspend(tag, saved());
    };

    const int32_t tag = PopTag();
    if (tag != FreshEntry) {
        RestoreValues(saved());
        encoder.chunkPos = 0;  // the host has taken the full chunk
    }
    switch (tag) {
    case FreshEntry:
        if (n < encoder.bitsFree) {
            encoder.bitsFree = static_cast<uint8_t>(encoder.bitsFree - n);
            encoder.bitBuffer = static_cast<uint8_t>(encoder.bitBuffer | (x << encoder.bitsFree));
            return Done;
        }
        n -= encoder.bitsFree;
        encoder.outBuffer[encoder.chunkPos] = static_cast<uint8_t>(encoder.bitBuffer | (x >> n));
        if (encoder.chunkPos >= LastChunkIndex) return chunkFull(kWriteBitsAfterFirstByte);
        ++encoder.chunkPos;
        [[fallthrough]];
    case kWriteBitsAfterFirstByte:
        if (n < 8) {
            encoder.bitsFree = static_cast<uint8_t>(8 - n);
            encoder.bitBuffer = static_cast<uint8_t>(x << encoder.bitsFree);
            return Done;
        }
        encoder.outBuffer[encoder.chunkPos] = static_cast<uint8_t>(x >> (n - 8));
        if (encoder.chunkPos >= LastChunkIndex) return chunkFull(kWriteBitsAfterSecondByte);
        ++encoder.chunkPos;
        [[fallthrough]];
    case kWriteBitsAfterSecondByte:
        break;
    }

    encoder.bitsFree = static_cast<uint8_t>(16 - n);
    encoder.bitBuffer = static_cast<uint8_t>(x << encoder.bitsFree);
    return Done;
}
