#include "tools/archive/Pm1Decoder.h"

#include <array>

namespace archive {

namespace {

constexpr size_t kRingSize = 16384;  // a power of two above the longest distance, 10 816
constexpr int kGroups = 6;
constexpr uint32_t kFullBlock = 216;
constexpr int kLongestGroupCode = 5;

// Group code words by start value: groups a (ranks 0-15), b (16-31), c (32-63), d (64-127),
// e (128-191), f (192-255). Row 17 gives d and e two words each and a, b none, as PMarc's
// own table does; row 31 is the empty code word for group a alone.
constexpr const char* kGroupCodes[32][kGroups] = {
    {"0000", "0001", "001", "01", "10", "11"},
    {"000", "001", "010", "10", "11", "011"},
    {"000", "001", "01", "10", "110", "111"},
    {"00", "010", "011", "10", "110", "111"},
    {"00", "010", "10", "011", "110", "111"},
    {"00", "010", "10", "11", "0110", "0111"},
    {"00", "01", "100", "101", "110", "111"},
    {"00", "01", "100", "11", "1010", "1011"},
    {"00", "01", "10", "110", "1110", "1111"},
    {"0", "1000", "101", "110", "111", "1001"},
    {"0", "1000", "101", "11", "10010", "10011"},
    {"0", "1000", "1001", "101", "110", "111"},
    {"0", "100", "1010", "110", "111", "1011"},
    {"0", "100", "101", "110", "1110", "1111"},
    {"0", "100", "11", "1010", "10110", "10111"},
    {"0", "10", "1100", "1101", "1110", "1111"},
    {"0", "10", "110", "1110", "11110", "11111"},
    {"", "", "01", "10 000", "11 001", ""},
    {"00", "010", "10", "11", "011", ""},
    {"00", "01", "10", "110", "111", ""},
    {"0", "1000", "101", "11", "1001", ""},
    {"0", "100", "101", "110", "111", ""},
    {"0", "100", "11", "1010", "1011", ""},
    {"0", "10", "110", "1110", "1111", ""},
    {"000", "001", "01", "1", "", ""},
    {"00", "010", "1", "011", "", ""},
    {"00", "01", "10", "11", "", ""},
    {"0", "100", "11", "101", "", ""},
    {"0", "10", "110", "111", "", ""},
    {"0", "10", "11", "", "", ""},
    {"0", "1", "", "", "", ""},
    {"", "", "", "", "", ""},
};

struct Group {
    uint32_t base;
    int bits;
};
constexpr Group kLiteralGroups[kGroups] = {{0, 4}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}};

}  // namespace

// The group code of one start value as a lookup by (length, value) of the bits read so far.
class Pm1GroupCode {
public:
    static constexpr int8_t kNone = -1;

    explicit Pm1GroupCode(uint32_t s) {
        for (auto& row : groupOf) row.fill(kNone);
        for (int group = 0; group < kGroups; ++group) {
            const char* word = kGroupCodes[s][group];
            while (*word != '\0') {
                uint32_t value = 0;
                int length = 0;
                for (; *word == '0' || *word == '1'; ++word, ++length) {
                    value = (value << 1) | static_cast<uint32_t>(*word - '0');
                }
                groupOf[static_cast<size_t>(length)][value] = static_cast<int8_t>(group);
                if (*word == ' ') ++word;
            }
        }
        // Row 31: the only word is empty.
        if (s == 31) groupOf[0][0] = 0;
    }

    // False when the input ended.
    bool Read(PackedInput& input, int& group) const {
        uint32_t value = 0;
        for (int length = 0; length <= kLongestGroupCode; ++length) {
            if (length > 0) {
                uint32_t bit = 0;
                if (!input.Bits(1, bit)) return false;
                value = (value << 1) | bit;
            }
            const int8_t found = groupOf[static_cast<size_t>(length)][value];
            if (found != kNone) {
                group = found;
                return true;
            }
        }
        group = 0;  // not reached: every row is a complete prefix code
        return true;
    }

private:
    std::array<std::array<int8_t, 1u << kLongestGroupCode>, kLongestGroupCode + 1> groupOf{};
};

namespace {

// The number of literals of a block, 1..216.
bool ReadBlockCount(PackedInput& input, uint32_t& count) {
    uint32_t x = 0;
    if (!input.Bits(2, x)) return false;
    if (x < 3) return count = x + 1, true;
    if (!input.Bits(3, x)) return false;
    if (x < 7) return count = x + 4, true;
    if (!input.Bits(4, x)) return false;
    if (x < 14) return count = x + 11, true;
    const bool longer = x == 15;
    if (!input.Bits(longer ? 7 : 6, x)) return false;
    count = x + (longer ? 89 : 25);
    return true;
}

// The copy type 0..5; the code has more words as the output grows.
bool ReadCopyType(PackedInput& input, uint64_t produced, uint32_t& type) {
    uint32_t bits = 0;
    if (produced < 64) {
        if (!input.Bits(1, bits)) return false;
        type = bits == 0 ? 0 : 2;
        return true;
    }
    if (!input.Bits(2, bits)) return false;
    if (produced < 576) {
        constexpr uint32_t kTypes[4] = {0, 1, 3, 2};
        type = kTypes[bits];
        return true;
    }
    if (bits == 0) {  // 000 or 001
        if (!input.Bits(1, bits)) return false;
        type = bits;
        return true;
    }
    if (bits == 1) return type = 4, true;
    if (bits == 2) return type = 3, true;
    if (produced < 2624) return type = 2, true;
    if (!input.Bits(1, bits)) return false;  // 110 or 111
    type = bits == 0 ? 5 : 2;
    return true;
}

// The length of a copy of type 2..5: 3..244.
bool ReadCopyLength(PackedInput& input, uint32_t& length) {
    uint32_t x = 0;
    if (!input.Bits(2, x)) return false;
    if (x < 3) return length = x + 3, true;
    if (!input.Bits(3, x)) return false;
    if (x < 5) return length = x + 6, true;
    if (x == 5) return input.Bits(2, x) && (length = x + 11, true);
    if (x == 6) return input.Bits(3, x) && (length = x + 15, true);
    if (!input.Bits(6, x)) return false;
    if (x < 62) return length = x + 23, true;
    const bool longer = x == 63;
    if (!input.Bits(longer ? 7 : 5, x)) return false;
    length = x + (longer ? 117 : 85);
    return true;
}

// The distance value d (distance d + 1) of a copy type: a base and a number of bits that is
// the smallest from 8 up, within the type's widest, that reaches back to the first byte.
bool ReadDistance(PackedInput& input, uint32_t type, uint64_t produced, uint32_t& d) {
    struct Distance {
        uint32_t base;
        int fewestBits;
        int mostBits;
    };
    constexpr Distance kDistances[6] = {{0, 6, 6},    {64, 8, 8},    {0, 6, 6},
                                        {64, 8, 9},   {576, 8, 11},  {2624, 8, 13}};
    const Distance& distance = kDistances[type];
    int bits = distance.fewestBits;
    while (bits < distance.mostBits && produced >= distance.base + (uint64_t{1} << bits)) ++bits;
    uint32_t value = 0;
    if (!input.Bits(bits, value)) return false;
    d = distance.base + value;
    return true;
}

}  // namespace

const char* const* Pm1GroupCodes(uint32_t s) { return kGroupCodes[s & 31]; }

bool Pm1Decoder::Copy(PackedInput& input, WindowOutput& output, std::string& invalid) {
    const uint64_t produced = output.Produced();
    uint32_t type = 0;
    uint32_t length = 2;
    uint32_t d = 0;
    if (!ReadCopyType(input, produced, type)) return false;
    if (type >= 2 && !ReadCopyLength(input, length)) return false;
    if (!ReadDistance(input, type, produced, d)) return false;
    if (d >= produced) {
        invalid = "copy from " + std::to_string(d + 1) + " bytes back";
        return false;
    }
    size_t from = (output.Position() - d - 1) & output.Mask();
    for (uint32_t i = 0; i < length && !output.Done(); ++i) {
        Emit(output, output.Ring()[from]);
        from = (from + 1) & output.Mask();
    }
    return true;
}

bool Pm1Decoder::Block(PackedInput& input, WindowOutput& output, const Pm1GroupCode& groups,
                       uint32_t& count) {
    if (!ReadBlockCount(input, count)) return false;
    for (uint32_t i = 0; i < count && !output.Done(); ++i) {
        int group = 0;
        uint32_t bits = 0;
        if (!groups.Read(input, group) || !input.Bits(kLiteralGroups[group].bits, bits)) {
            return false;
        }
        Emit(output, ranks.At(kLiteralGroups[group].base + bits));
    }
    return true;
}

LegacyOutcome Pm1Decoder::Decode(const host::ByteReader& packed, uint64_t size,
                                 const host::ByteWriter& out) {
    PackedInput input(packed);
    // Copies never reach before the member's first byte, so the ring's contents do not matter.
    WindowOutput output(kRingSize, 0, 0, size, out);
    ranks.Reset();
    std::string invalid;
    uint32_t s = 0;
    if (size != 0 && input.Bits(5, s)) {
        const Pm1GroupCode groups(s);
        while (!output.Done() && output.WriteOk()) {
            uint32_t isBlock = 0;
            if (!input.Bits(1, isBlock)) break;
            if (isBlock == 0) {
                if (!Copy(input, output, invalid)) break;
                continue;
            }
            uint32_t count = 0;
            if (!Block(input, output, groups, count)) break;
            // A block shorter than the longest is followed by a copy at once; a stream may
            // end right after the block, without it.
            if (count < kFullBlock && !output.Done() && !Copy(input, output, invalid)) break;
        }
    }
    return FinishLegacy(input, output, size, invalid);
}

}  // namespace archive
