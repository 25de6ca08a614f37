// One block of the stream: the statistics of its items, the three Huffman codes fitted to
// them, the writing of the code tables and items, and the exact size of it all in bits (the
// block splitter and the parsers price blocks with the same code the writer uses).
#pragma once

#include <cstdint>

#include "tools/codec/BitWriter.h"
#include "tools/codec/StreamFormat.h"

namespace codec {

struct BlockStats {
    uint32_t symbols[SymbolCount] = {};
    uint32_t positions[MaxPositionCodes] = {};
    uint32_t items = 0;
    uint64_t extraBits = 0;  // the bits below the leading one of every match position

    void Add(Item item) {
        ++items;
        const int symbol = ItemSymbol(item);
        ++symbols[symbol];
        if (symbol >= FirstMatchSymbol) {
            const int code = PositionCode(ItemPosition(item));
            ++positions[code];
            extraBits += static_cast<uint64_t>(PositionExtraBits(static_cast<uint32_t>(code)));
        }
    }
    void Add(const BlockStats& other);
    void Clear() { *this = BlockStats{}; }
};

struct BlockCode {
    uint8_t symbolLength[SymbolCount];
    uint16_t symbolCode[SymbolCount];
    int symbolsUsed;
    int singleSymbol;  // the symbol of a one-value symbol code (0 for an empty block)
    int symbolCount;   // symbol lengths written: the trailing zero lengths are dropped

    uint8_t lengthLength[LengthCodeCount];
    uint16_t lengthCode[LengthCodeCount];
    int lengthsUsed;
    int singleLength;

    uint8_t positionLength[MaxPositionCodes];
    uint16_t positionCode[MaxPositionCodes];
    int positionsUsed;
    int singlePosition;

    // Extra bits in the tables, for the stream's last block (see NudgeLength): an explicit
    // zero length after the last used one of the length or the position table, or, in a block
    // of a single symbol, the unused length code written with two symbols instead of one.
    int lengthTableZeros = 0;
    int positionTableZeros = 0;
    bool twoSymbolLengthTable = false;
};

// Fits the block's three codes to stats.
void BuildBlockCode(const BlockStats& stats, const MethodFormat& format, BlockCode& code);

// Makes the block's tables longer by one to three bits without changing what they say.
// Returns false when no table has room for that (a rare block that uses every length and
// position code).
bool NudgeLength(BlockCode& code, const MethodFormat& format);

// The bits of the item count and the three tables of a block coded with code.
uint64_t TableBits(const BlockCode& code, const MethodFormat& format);

// The whole block's bits: tables and items.
uint64_t BlockBits(const BlockStats& stats, const BlockCode& code, const MethodFormat& format);

// The block's size in bits when coded with codes fitted to stats.
uint64_t EstimateBlockBits(const BlockStats& stats, const MethodFormat& format);

// For the stream's last block, about to be written to out with code: a stream that ends
// exactly at a byte boundary after a code of zero bits (a one-value position or symbol code)
// loses its last item in some readers, which look for a bit beyond the end even then; others
// refuse a byte more. Longer tables then move the end into the last byte.
void LengthenEndingBlock(const BitWriter& out, const BlockStats& stats, BlockCode& code,
                         const MethodFormat& format);

// Writes a block: item count, tables, then the items (count of them, at most MaxBlockItems).
void WriteBlock(BitWriter& out, const Item* items, uint32_t count, const BlockCode& code,
                const MethodFormat& format);

}  // namespace codec
