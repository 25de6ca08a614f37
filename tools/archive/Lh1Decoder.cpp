#include "tools/archive/Lh1Decoder.h"

namespace archive {

namespace {

constexpr size_t kWindowSize = 4096;
constexpr uint8_t kInitialByte = 0x20;
constexpr int kLiterals = 256;
// A length symbol s stands for a match of s - kLengthBias bytes (3 .. 60).
constexpr int kLengthBias = kLiterals - 3;
constexpr int kPositionLowBits = 6;
constexpr int kLongestPositionCode = 8;
// How many upper-position values have a code of each length (index = code length).
constexpr uint32_t kPositionCodesOfLength[kLongestPositionCode + 1] = {0, 0, 0, 1, 3, 8, 12, 24,
                                                                       16};

}  // namespace

bool ReadLh1PositionUpper(PackedInput& input, uint32_t& upper) {
    // Canonical decoding: the first code of each length follows the last one of the length
    // before, with a 0 bit appended.
    uint32_t code = 0;
    uint32_t first = 0;
    uint32_t index = 0;
    for (int length = 1; length <= kLongestPositionCode; ++length) {
        uint32_t bit = 0;
        if (!input.Bits(1, bit)) return false;
        code = (code << 1) | bit;
        const uint32_t count = kPositionCodesOfLength[length];
        if (code - first < count) {
            upper = index + (code - first);
            return true;
        }
        index += count;
        first = (first + count) << 1;
    }
    upper = index - 1;  // not reached: the 8-bit codes take every remaining value
    return true;
}

LegacyOutcome Lh1Decoder::Decode(const host::ByteReader& packed, uint64_t size,
                                 const host::ByteWriter& out) {
    PackedInput input(packed);
    WindowOutput output(kWindowSize, kInitialByte, 0, size, out);
    code.Reset();
    while (!output.Done() && output.WriteOk()) {
        int symbol = 0;
        if (!code.Decode(input, symbol)) break;
        code.Update(symbol);
        if (symbol < kLiterals) {
            output.Literal(static_cast<uint8_t>(symbol));
            continue;
        }
        uint32_t upper = 0;
        uint32_t low = 0;
        if (!ReadLh1PositionUpper(input, upper) || !input.Bits(kPositionLowBits, low)) break;
        const size_t distance = ((upper << kPositionLowBits) | low) + 1;
        output.Copy((output.Position() - distance) & output.Mask(),
                    static_cast<size_t>(symbol - kLengthBias));
    }
    return FinishLegacy(input, output, size);
}

}  // namespace archive
