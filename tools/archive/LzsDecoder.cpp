/*
 * Expands LZSS data bit by bit: a flag picks a literal or a window copy, and both go through one
 * WindowOutput until the size is reached, a write fails or the input ends.
 */
#include "tools/archive/LzsDecoder.h"

namespace archive {

namespace {

constexpr size_t kWindowSize = 2048;
constexpr uint8_t kInitialByte = 0x20;
constexpr size_t kStart = kWindowSize - 17;
constexpr int kPositionBits = 11;
constexpr int kLengthBits = 4;
constexpr size_t kMinimumCopy = 2;

}  // namespace

LegacyOutcome LzsDecoder::Decode(const host::ByteReader& packed, uint64_t size,
                                 const host::ByteWriter& out) {
    PackedInput input(packed);
    WindowOutput output(kWindowSize, kInitialByte, kStart, size, out);
    while (!output.Done() && output.WriteOk()) {
        uint32_t flag = 0;
        if (!input.Bits(1, flag)) break;
        if (flag != 0) {
            uint32_t literal = 0;
            if (!input.Bits(8, literal)) break;
            output.Literal(static_cast<uint8_t>(literal));
            continue;
        }
        uint32_t position = 0;
        uint32_t length = 0;
        // A copy takes 16 bits with its flag, a literal 9. An item cut off by the end of the input
        // produces nothing.
        if (!input.Bits(kPositionBits, position) || !input.Bits(kLengthBits, length)) break;
        // Stored lengths 0..15 mean 2..17 bytes.
        output.Copy(position, length + kMinimumCopy);
    }
    return FinishLegacy(input, output, size);
}

}  // namespace archive
