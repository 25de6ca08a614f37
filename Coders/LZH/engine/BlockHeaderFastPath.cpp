// The fast path of a block header: the item count and the three code-length tables read with
// the fast bit reader (FastBits.h) while the bytes it reads lie inside the input block: every
// refill first checks that the bytes it and the next refill may load are there, and a header
// that runs into the end of the input block is left unread. It reads the tables exactly as ReadAuxLengths and ReadSymbolLengths do and
// builds them with the same builder (the symbol table last, with its match entries combined
// with the position table in one pass), but it decides nothing: a header that is not plainly
// usable (no items, a code that is not complete, anything corrupt) is left unread, its bits
// unconsumed, and the resumable routines read it again and give their verdict. The tables it
// may have written on the way are written again by them.
#include <algorithm>
#include <bit>
#include <cstring>

#include "Coders/LZH/engine/FastBits.h"
#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "Coders/LZH/format/AuxLengths.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

using LZHFastBits::AccumulatorBits;
using LZHFastBits::RefillBits;

// The longest length field of the length and position code tables: the unary form of the
// longest code length.
constexpr int MaxAuxFieldBits = AuxLengthWidth(MaxCodeLength);
// One step of the symbol lengths: a length-code symbol, then at most a long run's count.
constexpr int MaxSymbolStepBits = MaxCodeLength + LongRunWidth;
// A refill moves the last byte taken on by at most 7 bytes; the next refill, or the one that
// writes the state back, then reads the 8 bytes after it.
constexpr int64_t HeaderStepMargin = 7 + LZHFastBits::RefillReadBytes;

// Each step below starts with a refill and takes no more bits than this.
static_assert(ItemCountWidth <= RefillBits && 2 * SymbolCountWidth <= RefillBits, "a count and a single value");
static_assert(MaxAuxFieldBits + ZeroSkipWidth <= RefillBits, "a length field and the zero skip after it");
static_assert(MaxSymbolStepBits <= RefillBits, "a length-code symbol and its run count");
static_assert(MaxCodeLength <= 32, "a tree walk takes its bits from the accumulator's top half");

struct HeaderBits {
    uint64_t acc;
    int count;
    int64_t pos;
    const uint8_t* in;
    int64_t lastPos;  // the last byte taken may lie here and still be refilled from

    // Tops the accumulator up; false, reading nothing, when the input block ends too soon.
    [[nodiscard]] bool Refill() {
        if (pos > lastPos) return false;
        LZHFastBits::Refill(acc, count, pos, in);
        return true;
    }
    // The next n bits (1 to 32), without consuming them.
    uint32_t Peek(int n) const { return static_cast<uint32_t>(acc >> (AccumulatorBits - n)); }
    void Consume(int n) {
        acc <<= n;
        count -= n;
    }
    uint32_t Take(int n) {
        const uint32_t v = Peek(n);
        Consume(n);
        return v;
    }
};

}  // namespace

bool LZHCoderFrozen::ReadBlockHeaderFast() {
    const int64_t entryPos = decoder.inputPos;
    const LZHFastBits::BitState start = LZHFastBits::Load(decoder);
    HeaderBits b{start.acc, start.count, start.pos, decoder.inputCopy, decoder.inputAvail - 1 - HeaderStepMargin};

    if (!b.Refill()) return false;
    const uint32_t items = b.Take(ItemCountWidth);
    if (items == 0) return false;

    // A length or position code table, as ReadAuxLengths reads it; false when it is not usable.
    auto readAux = [&](int m, int w, int special, LZHDecode::TableKind kind) {
        if (!b.Refill()) return false;
        const int n = static_cast<int>(b.Take(w));
        if (n == 0) {
            LZHDecode::FillSingleValueTable(b.Take(w), m, decoder.readAuxLen, decoder.auxLookup, AuxLookupSize, kind);
            return true;
        }
        int i = 0;
        while (i < n) {
            if (!b.Refill()) return false;
            int c = static_cast<int>(b.Peek(ShortAuxLengthWidth));
            if (c == UnaryLengthMark) {
                // The ones after the mark, as far as the 16 bits of look-ahead reach.
                const int ones = std::countl_one(b.acc << ShortAuxLengthWidth);
                c += std::min(ones, LZHDecoderState::LookaheadBits - ShortAuxLengthWidth);
            }
            if (c > MaxCodeLength || i >= MaxAuxLengths) return false;
            b.Consume(AuxLengthWidth(c));
            decoder.readAuxLen[i++] = static_cast<uint16_t>(c);
            if (i == special) {
                for (uint32_t z = b.Take(ZeroSkipWidth); z > 0; --z) {
                    if (i >= MaxAuxLengths) return false;
                    decoder.readAuxLen[i++] = 0;
                }
            }
        }
        for (; i < m; ++i) decoder.readAuxLen[i] = 0;
        return BuildTable(decoder.readAuxLen, m, AuxTableBits, decoder.auxLookup, kind) == TableBuild::Built;
    };

    // The symbol code's lengths, as ReadSymbolLengths reads them; the table is built once the
    // position table is known (its match entries are combined with it), except a one-symbol
    // table, filled here.
    bool symbolTableFilled = false;
    auto readSymbols = [&] {
        if (!b.Refill()) return false;
        const int n = static_cast<int>(b.Take(SymbolCountWidth));
        if (n == 0) {
            LZHDecode::FillSingleValueTable(b.Take(SymbolCountWidth), SymbolCount, decoder.readSymbolLen,
                                            decoder.symbolLookup, 1 << SymbolTableBits);
            symbolTableFilled = true;
            return true;
        }
        uint16_t* const lengths = decoder.readSymbolLen;
        int i = 0;
        while (i < n) {
            if (!b.Refill()) return false;
            const LZHDecode::Entry e = decoder.auxLookup[b.Peek(AuxTableBits)];
            // A table entry's length is its code's; the walk gives a longer code's.
            int x = static_cast<int>(LZHDecode::ValueOf(e));
            int codeBits = LZHDecode::LengthOf(e);
            if (LZHDecode::IsTree(e)) {
                x = LZHDecode::WalkTree(e, static_cast<uint32_t>(b.acc >> 32) << AuxTableBits, AuxTableBits, LengthCodeCount,
                                        decoder.treeLeft, decoder.treeRight, codeBits);
                if (x < 0) return false;
            }
            b.Consume(codeBits);
            int run = 1;
            if (x > LengthSymbolOffset) {
                if (i >= MaxSymbolLengths) return false;
                lengths[i++] = static_cast<uint16_t>(x - LengthSymbolOffset);
                continue;
            }
            if (x == ShortZeroRunSymbol) run = static_cast<int>(b.Take(ShortRunWidth)) + ShortRunMin;
            if (x == LongZeroRunSymbol) run = static_cast<int>(b.Take(LongRunWidth)) + LongRunMin;
            if (run > MaxSymbolLengths - i) return false;
            std::memset(lengths + i, 0, static_cast<size_t>(run) * sizeof lengths[0]);
            i += run;
        }
        if (i < SymbolCount) std::memset(lengths + i, 0, static_cast<size_t>(SymbolCount - i) * sizeof lengths[0]);
        return true;
    };

    if (!readAux(LengthCodeCount, LengthCountWidth, LengthCodeSpecialIndex, LZHDecode::TableKind::Plain) || !readSymbols() ||
        !readAux(decoder.decodePositionCodes, decoder.decodePositionWidth, NoSpecialIndex, LZHDecode::TableKind::Positions)) {
        return false;
    }
    if (symbolTableFilled) {
        CombineMatchEntries();
    } else if (BuildTable(decoder.readSymbolLen, SymbolCount, SymbolTableBits, decoder.symbolLookup, LZHDecode::TableKind::Plain,
                          decoder.auxLookup) != TableBuild::Built) {
        return false;
    }
    LZHFastBits::Store({b.acc, b.count, b.pos}, entryPos, decoder);
    decoder.itemsLeft = static_cast<uint16_t>(items);
    return true;
}
