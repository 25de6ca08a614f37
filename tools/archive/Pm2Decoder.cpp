#include "tools/archive/Pm2Decoder.h"

namespace archive {

namespace {

constexpr size_t kHistorySize = 8192;
constexpr uint8_t kInitialByte = 0x20;
constexpr int kLiteralSymbols = 8;
constexpr uint32_t kShortCopy = 8;      // length 2, 6 raw distance bits
constexpr uint32_t kFixedLengths = 22;  // 9..22: lengths 3..16
constexpr uint32_t kLongRun = 28;       // 256 copies of the last byte
constexpr uint32_t kFirstInvalid = 29;
constexpr int kLongestCodeTree = 30;    // no valid code over 31 symbols needs more
constexpr int kOffsetClassBits = 3;
constexpr uint64_t kRegularStep = 4096;

struct Literal {
    uint32_t base;
    int bits;
};
constexpr Literal kLiterals[kLiteralSymbols] = {{0, 3},  {8, 3},  {16, 4},  {32, 5},
                                                {64, 5}, {96, 5}, {128, 6}, {192, 6}};

// Symbols 23..27: a base length and the bits that follow it.
struct LongLength {
    uint32_t base;
    int bits;
};
constexpr LongLength kLongLengths[5] = {{17, 3}, {25, 3}, {33, 5}, {65, 6}, {129, 7}};

}  // namespace

Pm2Decoder::Read Pm2Decoder::ReadCodeTree(PackedInput& input, std::string& invalid) {
    uint32_t n = 0;
    uint32_t minimum = 0;
    if (!input.Bits(5, n) || !input.Bits(3, minimum)) return Read::InputEnded;
    codeSymbols = static_cast<int>(n);
    singleCode = minimum == 0;
    if (singleCode) {
        // Every item is symbol n - 1, in no bits.
        if (n == 0 || n - 1 >= kFirstInvalid) {
            invalid = "code tree of the single symbol " + std::to_string(static_cast<int>(n) - 1);
            return Read::Invalid;
        }
        code.BuildSingle(static_cast<uint16_t>(n - 1));
        return Read::Done;
    }
    uint32_t width = 0;
    if (!input.Bits(3, width)) return Read::InputEnded;
    uint8_t lengths[32] = {};
    for (uint32_t symbol = 0; symbol < n; ++symbol) {
        uint32_t entry = 0;
        if (width != 0 && !input.Bits(static_cast<int>(width), entry)) return Read::InputEnded;
        if (entry == 0) continue;
        const uint32_t length = minimum + entry - 1;
        if (length > kLongestCodeTree) {
            invalid = "code length " + std::to_string(length) + " in the code tree";
            return Read::Invalid;
        }
        lengths[symbol] = static_cast<uint8_t>(length);
    }
    // An incomplete tree is taken as it is: only reaching one of its unused words is invalid.
    if (code.Build(lengths, static_cast<int>(n)) == CodeShape::OverSubscribed) {
        invalid = "over-subscribed code tree";
        return Read::Invalid;
    }
    return Read::Done;
}

Pm2Decoder::Read Pm2Decoder::ReadOffsetTree(PackedInput& input, int classes,
                                            std::string& invalid) {
    uint8_t lengths[8] = {};
    int present = 0;
    int last = 0;
    for (int c = 0; c < classes; ++c) {
        uint32_t length = 0;
        if (!input.Bits(kOffsetClassBits, length)) return Read::InputEnded;
        lengths[c] = static_cast<uint8_t>(length);
        if (length != 0) {
            ++present;
            last = c;
        }
    }
    haveOffsets = true;
    // One class alone takes no bits, whatever its length says.
    if (present == 1) {
        offsets.BuildSingle(static_cast<uint16_t>(last));
        return Read::Done;
    }
    if (offsets.Build(lengths, classes) == CodeShape::OverSubscribed) {
        invalid = "over-subscribed offset tree";
        return Read::Invalid;
    }
    return Read::Done;
}

Pm2Decoder::Read Pm2Decoder::ReadScheduled(PackedInput& input, uint64_t point,
                                           std::string& invalid) {
    if (point < kRegularStep) {
        // 1 024 and 2 048: one more distance class each; the code tree stays.
        const int classes = point == 1024 ? 6 : 7;
        return NeedsOffsetTree() ? ReadOffsetTree(input, classes, invalid) : Read::Done;
    }
    uint32_t newTree = 0;
    if (!input.Bits(1, newTree)) return Read::InputEnded;
    if (newTree != 0) {
        const Read read = ReadCodeTree(input, invalid);
        if (read != Read::Done) return read;
    }
    // At 4 096 the offset tree of 8 classes comes whatever the flag; later only with a new
    // code tree.
    if ((newTree != 0 || point == kRegularStep) && NeedsOffsetTree()) {
        return ReadOffsetTree(input, 8, invalid);
    }
    return Read::Done;
}

Pm2Decoder::Read Pm2Decoder::FromCode(CodeRead got) {
    return got == CodeRead::InputEnded ? Read::InputEnded : Read::Invalid;
}

Pm2Decoder::Read Pm2Decoder::ReadDistance(PackedInput& input, uint32_t& d) {
    uint32_t distanceClass = 0;
    const CodeRead got = haveOffsets ? offsets.Decode(input, distanceClass) : CodeRead::Invalid;
    if (got != CodeRead::Symbol) return FromCode(got);
    // Class 0: 0..63 in 6 bits; class v: 2^(v+5) + v + 5 bits.
    const int bits = distanceClass == 0 ? 6 : static_cast<int>(distanceClass) + 5;
    if (!input.Bits(bits, d)) return Read::InputEnded;
    if (distanceClass != 0) d += 1u << bits;
    return Read::Done;
}

Pm2Decoder::Read Pm2Decoder::Item(PackedInput& input, WindowOutput& output,
                                  std::string& invalid) {
    uint32_t symbol = 0;
    const CodeRead got = code.Decode(input, symbol);
    if (got != CodeRead::Symbol) return FromCode(got);
    if (symbol < kLiteralSymbols) {
        uint32_t bits = 0;
        if (!input.Bits(kLiterals[symbol].bits, bits)) return Read::InputEnded;
        Emit(output, ranks.At(kLiterals[symbol].base + bits));
        return Read::Done;
    }
    if (symbol >= kFirstInvalid) {
        invalid = "code symbol " + std::to_string(symbol);
        return Read::Invalid;
    }
    uint32_t length = 256;
    uint32_t d = 0;
    if (symbol == kShortCopy) {
        length = 2;
        if (!input.Bits(6, d)) return Read::InputEnded;
    } else if (symbol != kLongRun) {
        length = symbol - 6;
        if (symbol > kFixedLengths) {
            const LongLength& lengthCode = kLongLengths[symbol - kFixedLengths - 1];
            uint32_t bits = 0;
            if (!input.Bits(lengthCode.bits, bits)) return Read::InputEnded;
            length = lengthCode.base + bits;
        }
        const Read read = ReadDistance(input, d);
        if (read != Read::Done) return read;
    }
    // Copies may reach before the first byte, into the initial spaces.
    size_t from = (output.Position() - d - 1) & output.Mask();
    for (uint32_t i = 0; i < length && !output.Done(); ++i) {
        Emit(output, output.Ring()[from]);
        from = (from + 1) & output.Mask();
    }
    return Read::Done;
}

LegacyOutcome Pm2Decoder::Decode(const host::ByteReader& packed, uint64_t size,
                                 const host::ByteWriter& out) {
    PackedInput input(packed);
    WindowOutput output(kHistorySize, kInitialByte, 0, size, out);
    ranks.Reset();
    haveOffsets = false;
    std::string invalid;
    if (size == 0) return FinishLegacy(input, output, size);

    // The first bit is 1 in every stream seen (a "new code tree" flag, it seems); it is not
    // looked at.
    uint32_t ignored = 0;
    Read read = input.Bits(1, ignored) ? ReadCodeTree(input, invalid) : Read::InputEnded;
    if (read == Read::Done && NeedsOffsetTree()) read = ReadOffsetTree(input, 5, invalid);
    uint64_t nextPoint = 1024;
    while (read == Read::Done && !output.Done() && output.WriteOk()) {
        read = Item(input, output, invalid);
        // An item passes at most one point of the schedule: it makes at most 256 bytes.
        if (read == Read::Done && output.Produced() >= nextPoint && !output.Done()) {
            read = ReadScheduled(input, nextPoint, invalid);
            nextPoint = nextPoint < kRegularStep ? nextPoint * 2 : nextPoint + kRegularStep;
        }
    }
    if (read == Read::Invalid && invalid.empty()) invalid = "a code word the tree leaves unused";
    return FinishLegacy(input, output, size, invalid);
}

}  // namespace archive
