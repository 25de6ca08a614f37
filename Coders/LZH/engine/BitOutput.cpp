// Bit output of the compressor: bits are packed most significant first and every completed
// byte goes straight into the caller's output buffer. A byte that completes the 32,769-byte
// output chunk suspends the whole compressor; the resumed write starts the next chunk at 0.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;

namespace {

// Index of the last byte of an output chunk: storing a byte here completes the chunk.
constexpr uint32_t LastChunkIndex = OutputChunkSize - 1;

}  // namespace

// Resume points of WriteBits: the chunk filled with the byte that completed the pending byte,
// or with the second byte of the value.
enum : int32_t { kWriteBitsAfterFirstByte = 1, kWriteBitsAfterSecondByte = 2 };

// Appends the low `count` bits of `value` (0..16 bits; higher bits of value must be zero).
int LZHCoderFrozen::WriteBits(int count, uint16_t value) {
    // x: the value; n: how many of its low bits are still to be stored once the pending byte
    // has been completed.
    uint32_t x = value;
    int n = count;

    // Reports a full chunk to the caller and keeps what is still to be written.
    auto suspend = [&](int32_t tag) {
        if (outCount != nullptr) *outCount = chunkPos + 1;
        PushValue(static_cast<int32_t>(x));
        PushValue(n);
        PushTag(tag);
        return tag;
    };

    const int32_t tag = PopTag();
    if (tag == 0) {
        if (n < bitsFree) {
            bitsFree = static_cast<uint8_t>(bitsFree - n);
            bitBuffer = static_cast<uint8_t>(bitBuffer | (x << bitsFree));
            return 0;
        }
        n -= bitsFree;
        outBuffer[chunkPos] = static_cast<uint8_t>(bitBuffer | (x >> n));
        if (chunkPos >= LastChunkIndex) return suspend(kWriteBitsAfterFirstByte);
        ++chunkPos;
    } else {
        n = PopValue();
        x = static_cast<uint16_t>(PopValue());
        chunkPos = 0;
    }

    if (tag != kWriteBitsAfterSecondByte) {
        if (n < 8) {
            bitsFree = static_cast<uint8_t>(8 - n);
            bitBuffer = static_cast<uint8_t>(x << bitsFree);
            return 0;
        }
        outBuffer[chunkPos] = static_cast<uint8_t>(x >> (n - 8));
        if (chunkPos >= LastChunkIndex) return suspend(kWriteBitsAfterSecondByte);
        ++chunkPos;
    }

    bitsFree = static_cast<uint8_t>(16 - n);
    bitBuffer = static_cast<uint8_t>(x << bitsFree);
    return 0;
}
