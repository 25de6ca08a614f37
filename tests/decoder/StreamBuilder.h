// Builds lh4-lh7 streams block by block from items, with the code lengths either derived
// (every used symbol gets a code of a complete code) or given by the test, and the tables
// written in any of the forms the format allows. Also expands items to the bytes they stand for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "BitWriter.h"
#include "Coders/LZH/engine/EngineParameters.h"
#include "tests/support/ItemBytes.h"

namespace decoder_test {

struct Item {
    uint16_t symbol;    // 0-255 literal, 256-509 match of length symbol - 253
    uint16_t position;  // distance - 1, for matches
};
inline Item Literal(uint8_t byte) { return Item{byte, 0}; }
inline Item Match(int length, int position) {
    return Item{static_cast<uint16_t>(length + LZHFormat::MatchSymbolOffset),
                static_cast<uint16_t>(position)};
}

struct MethodInfo {
    int method;
    int positionCodes;
    int positionWidth;
    int windowSize;
};
inline MethodInfo MethodOf(int method) {
    const LZHFormat::MethodFormat& p = LZHFormat::FormatOf(static_cast<uint32_t>(method));
    return MethodInfo{method, p.positionCodes, p.positionCountWidth, LZHEngine::WindowSizeOf(static_cast<uint32_t>(method))};
}

// Position code of a position: its number of significant bits.
inline int PositionCode(int p) {
    int j = 0;
    while (p >> j) ++j;
    return j;
}

// Canonical codes of a length table: shorter codes first, within a length by symbol order.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[18] = {};
    for (int len : lengths) ++count[len];
    count[0] = 0;
    uint32_t next[18] = {};
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        code = (code + static_cast<uint32_t>(count[len - 1])) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

// A complete code giving every used symbol (mask true) a length; with fewer than two used
// symbols there is none (the one-symbol form is written instead).
inline std::vector<int> FlatLengths(const std::vector<bool>& used) {
    int k = 0;
    for (bool u : used) k += u ? 1 : 0;
    std::vector<int> lengths(used.size(), 0);
    if (k < 2) return lengths;
    int bits = 0;
    while ((1 << bits) < k) ++bits;
    int shorter = (1 << bits) - k;  // these get bits - 1
    for (size_t s = 0; s < used.size(); ++s) {
        if (!used[s]) continue;
        lengths[s] = shorter > 0 ? bits - 1 : bits;
        if (shorter > 0) --shorter;
    }
    return lengths;
}

// The fixed complete length code the builder writes symbol lengths with: 13 codes of 4 bits
// and 6 of 5 bits.
inline std::vector<int> DefaultLengthCode() {
    std::vector<int> lengths(LZHFormat::LengthCodeCount, 4);
    for (int s = 13; s < LZHFormat::LengthCodeCount; ++s) lengths[s] = 5;
    return lengths;
}

inline void PutCode(BitWriter& w, const std::vector<int>& lengths, const std::vector<uint32_t>& codes, int s) {
    if (s < 0 || static_cast<size_t>(s) >= lengths.size() || lengths[s] == 0) {
        throw std::logic_error("symbol without a code");
    }
    w.Put(codes[s], lengths[s]);
}

// One code length of an aux table: 3 bits up to 6, else 111, L - 7 ones and a zero.
inline void PutAuxLength(BitWriter& w, int len) {
    if (len < 7) {
        w.Put(static_cast<uint32_t>(len), 3);
    } else {
        w.Put(7, 3);
        w.PutOnes(len - 7);
        w.PutBit(0);
    }
}

// An aux table written with lengths: count n = lengths.size() (the caller decides where the
// table stops); with the special index, the zero count after index 2 covers the zeros that
// follow (at most 3, and never more than the table holds).
inline void PutAuxTable(BitWriter& w, const std::vector<int>& lengths, int countWidth, bool special) {
    const int n = static_cast<int>(lengths.size());
    w.Put(static_cast<uint32_t>(n), countWidth);
    for (int i = 0; i < n;) {
        PutAuxLength(w, lengths[i++]);
        if (special && i == LZHFormat::LengthCodeSpecialIndex) {
            int z = 0;
            while (z < 3 && i + z < n && lengths[i + z] == 0) ++z;
            w.Put(static_cast<uint32_t>(z), 2);
            i += z;
        }
    }
}

// The one-symbol form: count 0, then the value.
inline void PutSingle(BitWriter& w, int value, int width) {
    w.Put(0, width);
    w.Put(static_cast<uint32_t>(value), width);
}

// Symbol lengths written with the length code: runs of zeros as symbols 0, 1 and 2.
inline void PutSymbolLengths(BitWriter& w, const std::vector<int>& lengths, const std::vector<int>& lengthCode) {
    const std::vector<uint32_t> codes = CanonicalCodes(lengthCode);
    const int n = static_cast<int>(lengths.size());
    w.Put(static_cast<uint32_t>(n), LZHFormat::SymbolCountWidth);
    for (int i = 0; i < n;) {
        if (lengths[i] != 0) {
            PutCode(w, lengthCode, codes, lengths[i] + 2);
            ++i;
            continue;
        }
        int run = 0;
        while (i + run < n && lengths[i + run] == 0) ++run;
        if (run >= 20) {
            run = std::min(run, 531);
            PutCode(w, lengthCode, codes, 2);
            w.Put(static_cast<uint32_t>(run - 20), 9);
        } else if (run >= 3) {
            run = std::min(run, 18);
            PutCode(w, lengthCode, codes, 1);
            w.Put(static_cast<uint32_t>(run - 3), 4);
        } else {
            run = 1;
            PutCode(w, lengthCode, codes, 0);
        }
        i += run;
    }
}

// Drops trailing zero lengths (the table stops at its last used symbol).
inline std::vector<int> Trimmed(std::vector<int> lengths) {
    while (!lengths.empty() && lengths.back() == 0) lengths.pop_back();
    return lengths;
}

// A block: items plus optional overrides of what the header says.
struct Block {
    Block() = default;
    Block(std::vector<Item> blockItems) : items(std::move(blockItems)) {}

    std::vector<Item> items;
    std::optional<int> itemCount;                // default: items.size()
    std::optional<std::vector<int>> symbolLengths;    // default: derived from the items
    std::optional<std::vector<int>> positionLengths;  // default: derived from the items
    std::optional<int> singleSymbol;             // force the one-symbol form with this value
    std::optional<int> singlePosition;           // likewise for the position code
    std::optional<int> singleLengthCode;         // write the length code in the one-symbol form:
                                                 // every symbol length is then this value - 2
    bool keepTrailingZeros = false;              // write symbolLengths whole, zeros at the end too
};

// Writes a block's header and items.
inline void PutBlock(BitWriter& w, const MethodInfo& m, const Block& b) {
    using namespace LZHFormat;
    std::vector<bool> usedSymbols(SymbolCount, false);
    std::vector<bool> usedPositions(static_cast<size_t>(m.positionCodes), false);
    for (const Item& item : b.items) {
        usedSymbols[item.symbol] = true;
        if (item.symbol >= FirstMatchSymbol) usedPositions[static_cast<size_t>(PositionCode(item.position))] = true;
    }
    w.Put(static_cast<uint32_t>(b.itemCount.value_or(static_cast<int>(b.items.size()))), ItemCountWidth);

    const std::vector<int> lengthCode = DefaultLengthCode();
    if (b.singleLengthCode) {
        PutSingle(w, *b.singleLengthCode, LengthCountWidth);
    } else {
        PutAuxTable(w, lengthCode, LengthCountWidth, true);
    }

    std::vector<int> symbolLengths = b.symbolLengths.value_or(FlatLengths(usedSymbols));
    int singleSymbol = -1;
    if (b.singleSymbol) {
        singleSymbol = *b.singleSymbol;
    } else if (!b.symbolLengths && Trimmed(symbolLengths).empty()) {
        for (int s = 0; s < SymbolCount; ++s) if (usedSymbols[static_cast<size_t>(s)]) singleSymbol = s;
        if (singleSymbol < 0) singleSymbol = 0;
    }
    if (singleSymbol >= 0) {
        PutSingle(w, singleSymbol, SymbolCountWidth);
    } else if (b.singleLengthCode) {
        // Every stored length costs no bits: only the count is written.
        w.Put(static_cast<uint32_t>(Trimmed(symbolLengths).size()), SymbolCountWidth);
    } else if (b.keepTrailingZeros) {
        PutSymbolLengths(w, symbolLengths, lengthCode);
    } else {
        PutSymbolLengths(w, Trimmed(symbolLengths), lengthCode);
    }

    std::vector<int> positionLengths = b.positionLengths.value_or(FlatLengths(usedPositions));
    int singlePosition = -1;
    if (b.singlePosition) {
        singlePosition = *b.singlePosition;
    } else if (!b.positionLengths && Trimmed(positionLengths).empty()) {
        for (int j = 0; j < m.positionCodes; ++j) if (usedPositions[static_cast<size_t>(j)]) singlePosition = j;
        if (singlePosition < 0) singlePosition = 0;
    }
    if (singlePosition >= 0) {
        PutSingle(w, singlePosition, m.positionWidth);
    } else {
        PutAuxTable(w, Trimmed(positionLengths), m.positionWidth, false);
    }

    // Lengths stored beyond the alphabet are read and ignored.
    symbolLengths.resize(SymbolCount, 0);
    positionLengths.resize(static_cast<size_t>(m.positionCodes), 0);
    const std::vector<uint32_t> symbolCodes = CanonicalCodes(symbolLengths);
    const std::vector<uint32_t> positionCodes = CanonicalCodes(positionLengths);
    for (const Item& item : b.items) {
        if (singleSymbol < 0) PutCode(w, symbolLengths, symbolCodes, item.symbol);
        if (item.symbol < FirstMatchSymbol) continue;
        const int j = PositionCode(item.position);
        if (singlePosition < 0) PutCode(w, positionLengths, positionCodes, j);
        if (j > 1) w.Put(static_cast<uint32_t>(item.position) - (1u << (j - 1)), j - 1);
    }
}

inline std::vector<uint8_t> BuildStream(const MethodInfo& m, const std::vector<Block>& blocks) {
    BitWriter w;
    for (const Block& b : blocks) PutBlock(w, m, b);
    return w.Bytes();
}

// The bytes the items stand for; positions before the start copy spaces.
inline std::vector<uint8_t> Expand(const std::vector<Block>& blocks) {
    std::vector<uint8_t> bytes;
    for (const Block& b : blocks) test_support::AppendItemBytes(b.items, bytes);
    return bytes;
}

}  // namespace decoder_test
