// The constants of the LHA static-Huffman stream that the encoder writes, and the parameters
// of the two methods it offers: -lh5- (8 KB window) and -lh7- (64 KB window).
#pragma once

#include <bit>
#include <cstdint>

namespace codec {

inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
inline constexpr int kSymbolCount = 510;        // 256 literals, then match lengths 3..256
inline constexpr int kLengthCodeCount = 19;     // the code the symbol lengths are written with
inline constexpr int kLengthCountWidth = 5;
inline constexpr int kLengthCodeSkipIndex = 3;  // a 2-bit zero count follows the third length
inline constexpr int kSymbolCountWidth = 9;
inline constexpr int kMaxCodeLength = 16;
inline constexpr int kMaxBlockItems = 65535;    // the item count is a 16-bit field
inline constexpr int kMaxPositionCodes = 17;

enum class Method { Lh5, Lh7 };

struct MethodFormat {
    int windowBits;
    int positionCodes;       // window bits + 1: position code j is the bit length of a position
    int positionCountWidth;  // width of the position table's count field
    const char* id;          // the method id of an archive member
    uint32_t WindowSize() const { return uint32_t{1} << windowBits; }
    // Distances stop one short of the window: every reader's ring buffer then still holds the
    // byte, and the match finders' ring slot of the current position is never a candidate.
    uint32_t MaxDistance() const { return WindowSize() - 1; }
};

constexpr MethodFormat FormatOf(Method method) {
    return method == Method::Lh5 ? MethodFormat{13, 14, 4, "-lh5-"}
                                 : MethodFormat{16, 17, 5, "-lh7-"};
}

// A match's position is its distance minus one; its code is the bit length of the position,
// followed by the bits below the leading one.
constexpr int PositionCode(uint32_t position) { return std::bit_width(position); }
constexpr int PositionExtraBits(int code) { return code > 1 ? code - 1 : 0; }

constexpr int MatchSymbol(int length) { return 256 + length - kMinMatch; }

// One item of a block, packed into 32 bits: the symbol (a literal byte or a match length) in
// the low 9 bits, a match's position above it.
using Item = uint32_t;
constexpr Item LiteralItem(uint8_t byte) { return byte; }
constexpr Item MatchItem(int length, uint32_t distance) {
    return static_cast<Item>(MatchSymbol(length)) | ((distance - 1) << 9);
}
constexpr int ItemSymbol(Item item) { return static_cast<int>(item & 0x1FF); }
constexpr uint32_t ItemPosition(Item item) { return item >> 9; }

}  // namespace codec
