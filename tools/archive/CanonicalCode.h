// A canonical prefix code given by its code lengths, decoded one bit at a time, for the
// methods the archive layer decodes itself with codes sent in the stream (-pm2-, -lk7-).
// Codes are assigned as in the -lh5- family: shorter codes first, within one length in
// increasing symbol order. A code may also be a single symbol that takes no bits.
#pragma once

#include <array>
#include <cstdint>

#include "tools/archive/PackedInput.h"

namespace archive {

enum class CodeShape { Complete, Incomplete, OverSubscribed };

enum class CodeRead { Symbol, InputEnded, Invalid };

class CanonicalCode {
public:
    static constexpr int kMaxSymbols = 512;
    static constexpr int kMaxLength = 30;

    // The code of lengths[0 .. symbols - 1] (0 = the symbol is absent; at most kMaxLength).
    // An over-subscribed code is not built (decoding it reads nothing and fails); an
    // incomplete one is, and meeting one of its unassigned code words is invalid data.
    CodeShape Build(const uint8_t* lengths, int symbols);

    // Every decode gives symbol, reading no bits.
    void BuildSingle(uint16_t symbol);

    CodeRead Decode(PackedInput& input, uint32_t& symbol) const {
        if (single) {
            symbol = singleSymbol;
            return CodeRead::Symbol;
        }
        uint32_t code = 0;
        uint32_t first = 0;
        uint32_t index = 0;
        for (int length = 1; length <= longest; ++length) {
            uint32_t bit = 0;
            if (!input.Bits(1, bit)) return CodeRead::InputEnded;
            code = (code << 1) | bit;
            const uint32_t count = countOfLength[length];
            if (code - first < count) {
                symbol = sorted[index + code - first];
                return CodeRead::Symbol;
            }
            index += count;
            first = (first + count) << 1;
        }
        return CodeRead::Invalid;
    }

private:
    bool single = false;
    uint16_t singleSymbol = 0;
    int longest = 0;  // 0: no code word at all
    std::array<uint32_t, kMaxLength + 1> countOfLength{};
    std::array<uint16_t, kMaxSymbols> sorted{};  // the symbols in code order
};

}  // namespace archive
