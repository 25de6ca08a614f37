// The decoder's fast path: whole items of the current block decoded with local copies of the
// bit state and no suspension checks, while every edge is far away. The resumable loop in
// Decoder.cpp calls it before each item it would decode itself and handles everything the
// fast path leaves: block headers, the ends of input blocks, a filling ring and the last items
// before the expected size. It reads the block's tables as the resumable routines do, and a
// code that leads nowhere fails the run here as it would there.
//
// Entry bounds, checked before every pass of the loop: a run of up to LiteralsPerRefill
// literals, or one literal and an item of another kind, or one such item alone (the bit and
// byte budgets behind them are checked by the static_asserts below):
//   - itemsLeft >= LiteralsPerRefill: the block's three decoding tables are in place, and a
//     pass never passes the block's last item (the resumable loop decodes the last few);
//   - at least FastInputMargin unread bytes are left in inputCopy after inputPos;
//   - a run of LiteralsPerRefill literals neither fills the ring nor passes the expected size;
//   - a match is decoded here only when its copy, CopyOverrun bytes past its end included,
//     stays inside the ring and it does not pass the expected size: the match that does not fit
//     is left undecoded (its bits unconsumed) for the resumable loop, which hands the full ring
//     over and cuts the last match.
// On the way out the state is written back in the resumable path's form: nextBits holds the
// next 16 bits, whole bytes read ahead are given back by moving inputPos back, and pendingByte /
// pendingBits hold the rest of the last byte taken.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "Coders/LZH/engine/FastBits.h"
#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

// The bit budget (FastBits.h: a refill tops the accumulator up to at least RefillBits).
using LZHFastBits::AccumulatorBits;
using LZHFastBits::RefillBits;
// The longest position code's extra bits.
constexpr int MaxExtraBits = LZHDecode::MaxExtraBits;
// An item is one symbol, then for a match one position code and its extra bits.
constexpr int MaxSymbolBits = MaxCodeLength;
constexpr int MaxPositionBits = MaxCodeLength + MaxExtraBits;
// Literals decoded from one refill.
constexpr int LiteralsPerRefill = 2;
// Each pass of the loop starts with a refill; the lookups of the next entry it makes without
// one must find their table bits loaded.
static_assert(LiteralsPerRefill * MaxSymbolBits + SymbolTableBits <= RefillBits,
              "a run of literals, then the next symbol's lookup");
static_assert(MaxSymbolBits + AuxTableBits <= RefillBits, "a match symbol, then its position code's lookup");
static_assert(MaxPositionBits + SymbolTableBits <= RefillBits,
              "after the refill inside a match: its position code and extra bits, then the next symbol's lookup");
static_assert(MaxCodeLength <= RefillBits, "a tree walk from a refill finds all of its code's bits loaded");
// A literal of a table entry may be followed, from the same refill, by an item of another kind:
// the bits of that item's first part (below) come after the literal's.
constexpr int LiteralBits = SymbolTableBits;
static_assert(LiteralBits + MaxSymbolBits + SymbolTableBits <= RefillBits,
              "a literal, then a literal with a long code (its tree walk), then the next symbol's lookup");
static_assert(LiteralBits + MaxSymbolBits + AuxTableBits <= RefillBits,
              "a literal, then a match symbol, then its position code's lookup");
// A combined entry (DecodeEntry.h): a match symbol and position code inside the table's index
// bits, then the position's extra bits.
constexpr int MaxCombinedBits = SymbolTableBits + MaxExtraBits;
static_assert(LiteralBits + MaxCombinedBits + SymbolTableBits <= RefillBits,
              "a literal, then a combined match, then the next symbol's lookup");
static_assert(MaxCombinedBits <= 32, "a combined match's bits are taken as one 32-bit value");
static_assert(LiteralsPerRefill <= MaxMatch, "a run of literals stays within an item's output bound");
static_assert(MaxPositionBits <= 32, "a position code and its extra bits are taken as one 32-bit value");

// The byte budget. Between two checks of the bounds the last byte taken moves over the bits of
// one pass plus what the accumulator can newly hold: at most (MaxItemBits + AccumulatorBits)
// / 8 bytes, rounded up, and a refill then reads the 8 bytes after it.
constexpr int MaxItemBits =
    std::max({LiteralBits + MaxSymbolBits + MaxPositionBits, LiteralsPerRefill * MaxSymbolBits, LiteralBits + MaxCombinedBits});
constexpr int64_t FastInputMargin = (MaxItemBits + AccumulatorBits + 7) / 8 + LZHFastBits::RefillReadBytes;
static_assert(FastInputMargin <= 32, "the margin stays a small part of an input block");

// Match copies go in 16-byte pieces and may run up to CopyOverrun bytes past the match. Those
// bytes belong to the ring ahead of the output, which later matches may still read (the
// previous turn, or the initial spaces), so they are saved first and put back after.
constexpr int CopyPiece = 16;
constexpr int CopyOverrun = CopyPiece - 1;

// Copies a match as a forward byte copy would, so that an overlapping match repeats its
// pattern: src lies before dst by at least a piece (each piece then reads only final bytes:
// written by an earlier piece or before the match), or after dst (each piece is read before it
// is written, and no later piece reads what it wrote). Reads and writes up to CopyOverrun bytes
// past `length`.
inline void CopyPieces(uint8_t* dst, const uint8_t* src, int length) {
    uint8_t ahead[CopyPiece];
    std::memcpy(ahead, dst + length, CopyPiece);
    int k = 0;
    do {
        uint8_t piece[CopyPiece];
        std::memcpy(piece, src + k, CopyPiece);
        std::memcpy(dst + k, piece, CopyPiece);
        k += CopyPiece;
    } while (k < length);
    std::memcpy(dst + length, ahead, CopyPiece);
}

// The same for a source 8 to 15 bytes before dst, in 8-byte pieces.
inline void CopyHalfPieces(uint8_t* dst, const uint8_t* src, int length) {
    uint8_t ahead[CopyPiece];
    std::memcpy(ahead, dst + length, CopyPiece);
    int k = 0;
    do {
        uint64_t piece;
        std::memcpy(&piece, src + k, sizeof piece);
        std::memcpy(dst + k, &piece, sizeof piece);
        k += static_cast<int>(sizeof piece);
    } while (k < length);
    std::memcpy(dst + length, ahead, CopyPiece);
}

// The same for a source 1 to 7 bytes before dst: the first 8 bytes go in two 4-byte steps
// that repeat the pattern (the first byte by byte), and leave the source a whole number of
// patterns, at least 8 bytes, behind; 8-byte pieces follow.
inline void CopyNearPieces(uint8_t* dst, const uint8_t* src, int length) {
    // Indexed by the distance: the source's step after the first 4 bytes, and after the next 4.
    static constexpr int8_t firstStep[8] = {0, 1, 2, 1, 0, 4, 4, 4};
    static constexpr int8_t secondStep[8] = {0, 0, 0, 1, 4, -1, -2, -3};
    uint8_t ahead[CopyPiece];
    std::memcpy(ahead, dst + length, CopyPiece);
    const ptrdiff_t distance = dst - src;
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = src[3];
    src += firstStep[distance];
    uint32_t half;
    std::memcpy(&half, src, sizeof half);
    std::memcpy(dst + 4, &half, sizeof half);
    src += secondStep[distance];
    for (int k = 8; k < length; k += 8) {
        uint64_t piece;
        std::memcpy(&piece, src + k - 8, sizeof piece);
        std::memcpy(dst + k, &piece, sizeof piece);
    }
    std::memcpy(dst + length, ahead, CopyPiece);
}

// A match whose source and destination do not wrap, and both stay CopyOverrun bytes clear of
// the ring's end.
inline void CopyMatch(uint8_t* dst, const uint8_t* src, int length) {
    const ptrdiff_t distance = dst - src;
    if (distance >= CopyPiece || distance < 0) {
        CopyPieces(dst, src, length);
    } else if (distance >= 8) {
        CopyHalfPieces(dst, src, length);
    } else if (distance != 0) {
        CopyNearPieces(dst, src, length);
    }
    // A source at dst itself (a distance of the whole ring): a forward byte copy leaves the
    // bytes of the ring's previous turn as they are.
}

// Per position code: the position before its extra bits, and the mask of its extra bits among
// the low bits taken with it.
struct PositionStart {
    uint32_t base;
    uint32_t extraMask;
};
constexpr auto PositionStarts = [] {
    std::array<PositionStart, LZHDecode::PositionCodeMask + 1> starts{};
    for (uint32_t j = 0; j < LZHFormat::MaxPositionCodes; ++j) {
        starts[j] = {LZHDecode::PositionBase(j), (1u << LZHDecode::PositionExtraBits(j)) - 1u};
    }
    return starts;
}();

}  // namespace

bool LZHCoderFrozen::DecodeItemsFast() {
    const int64_t lastSafePos = decoder.inputAvail - 1 - FastInputMargin;
    // The output bounds: room is the output the expected size still allows, up to a ring.
    const uint64_t sizeLeft = decoder.expectedSize - decoder.producedTotal;
    const int32_t room = sizeLeft < static_cast<uint64_t>(decoder.windowSize) ? static_cast<int32_t>(sizeLeft) : decoder.windowSize;
    const int32_t outputEnd = std::min(decoder.windowSize - 1, decoder.outputPos + room);  // a ring not yet full
    const int32_t lastOutput = outputEnd - LiteralsPerRefill;  // the last output index a pass starts at
    const int32_t matchEnd = std::min(decoder.windowSize - 1 - CopyOverrun, decoder.outputPos + room);
    if (decoder.itemsLeft < LiteralsPerRefill || decoder.inputPos > lastSafePos || decoder.outputPos > lastOutput) {
        return true;
    }

    const uint8_t* const in = decoder.inputCopy;
    const LZHDecode::Entry* const symbolTable = decoder.symbolLookup;
    const LZHDecode::Entry* const positionTable = decoder.auxLookup;
    uint8_t* const ring = decoder.outputBuffer;
    const int32_t window = decoder.windowSize;
    const int64_t entryPos = decoder.inputPos;
    const int32_t entryOutput = decoder.outputPos;

    // The bit state (FastBits.h).
    LZHFastBits::BitState bits = LZHFastBits::Load(decoder);
    uint64_t acc = bits.acc;
    int count = bits.count;
    int64_t pos = bits.pos;
    uint32_t items = decoder.itemsLeft;
    int32_t out = decoder.outputPos;
    bool corrupt = false;

    auto refill = [&] { LZHFastBits::Refill(acc, count, pos, in); };

    // The next symbol's entry is always looked up as soon as its bits are in place (the
    // "preloads" below), before the refill or the match copy that comes first, so that the
    // table load overlaps them. Every pass of the loop starts with a refill.
    LZHDecode::Entry entry = symbolTable[acc >> (AccumulatorBits - SymbolTableBits)];
    do {
        refill();
        if (LZHDecode::IsLiteral(entry)) {
            // Up to LiteralsPerRefill literals, each followed by the next preload; the loop's
            // bounds leave room for all of them. A run cut short by an item of another kind
            // goes on with that item, from the same refill.
            int more = LiteralsPerRefill;
            do {
                acc <<= LZHDecode::LengthOf(entry);
                count -= LZHDecode::LengthOf(entry);
                --items;
                ring[out++] = LZHDecode::LiteralOf(entry);
                entry = symbolTable[acc >> (AccumulatorBits - SymbolTableBits)];
            } while (--more != 0 && LZHDecode::IsLiteral(entry));
            if (more == 0) continue;
        }

        int length = 0;
        int32_t p = 0;
        if (LZHDecode::IsCombined(entry)) {
            // The match and its position in one entry: the next lookup follows one shift, as
            // after a literal.
            length = static_cast<int>(LZHDecode::ValueOf(entry)) - MatchSymbolOffset;
            if (out + length > matchEnd) break;
            const int itemBits = LZHDecode::LengthOf(entry);
            const uint32_t taken = static_cast<uint32_t>((acc >> 1) >> (63 - itemBits));
            const PositionStart& start = PositionStarts[LZHDecode::PositionCodeOf(entry)];
            p = static_cast<int32_t>(start.base + (taken & start.extraMask));
            acc <<= itemBits;
            count -= itemBits;
            --items;
        } else {
            uint32_t symbol = LZHDecode::ValueOf(entry);
            int symbolBits = LZHDecode::LengthOf(entry);
            if (LZHDecode::IsTree(entry)) {
                const int found = LZHDecode::WalkTree(entry, static_cast<uint32_t>(acc >> 32) << SymbolTableBits, SymbolTableBits,
                                                      SymbolCount, decoder.treeLeft, decoder.treeRight, symbolBits);
                if (found < 0) {
                    corrupt = true;
                    break;
                }
                symbol = static_cast<uint32_t>(found);
            }
            if (symbol < static_cast<uint32_t>(FirstMatchSymbol)) {  // a literal with a long code
                acc <<= symbolBits;
                count -= symbolBits;
                --items;
                ring[out++] = static_cast<uint8_t>(symbol);
                entry = symbolTable[acc >> (AccumulatorBits - SymbolTableBits)];
                continue;
            }
            length = static_cast<int>(symbol) - MatchSymbolOffset;
            // A match that does not fit is left to the resumable loop, its symbol unconsumed;
            // the output never wraps here, so the bytes produced follow out.
            if (out + length > matchEnd) break;
            acc <<= symbolBits;
            count -= symbolBits;
            --items;

            entry = positionTable[acc >> (AccumulatorBits - AuxTableBits)];
            refill();
            // A position code's entry carries its extra bits: code and extra bits go in one
            // shift, and the extra bits are the low ones of the bits taken.
            uint32_t j = LZHDecode::ValueOf(entry);
            int positionBits = LZHDecode::LengthOf(entry);
            int extra = LZHDecode::ExtraOf(entry);
            if (LZHDecode::IsTree(entry)) {
                int codeBits = 0;
                const int found = LZHDecode::WalkTree(entry, static_cast<uint32_t>(acc >> 32) << AuxTableBits, AuxTableBits,
                                                      decoder.decodePositionCodes, decoder.treeLeft, decoder.treeRight, codeBits);
                if (found < 0) {
                    corrupt = true;
                    break;
                }
                j = static_cast<uint32_t>(found);
                extra = LZHDecode::PositionExtraBits(j);
                positionBits = codeBits + extra;
            }
            // The top positionBits bits, in two shifts so that none is by 64 when it is 0.
            const uint32_t taken = static_cast<uint32_t>((acc >> 1) >> (63 - positionBits));
            p = static_cast<int32_t>(LZHDecode::PositionBase(j) + (taken & ((1u << extra) - 1u)));
            acc <<= positionBits;
            count -= positionBits;
        }
        entry = symbolTable[acc >> (AccumulatorBits - SymbolTableBits)];

        int32_t from = out - p - 1;
        if (from < 0) from += window;  // the previous turn of the ring, or the initial spaces
        if (from + length + CopyOverrun < window) {
            CopyMatch(ring + out, ring + from, length);
            out += length;
        } else {
            // The source runs into the end of the ring and on at its start.
            for (int k = 0; k < length; ++k) {
                ring[out++] = ring[from];
                if (++from == window) from = 0;
            }
        }
    } while (items >= static_cast<uint32_t>(LiteralsPerRefill) && pos <= lastSafePos && out <= lastOutput);

    LZHFastBits::Store({acc, count, pos}, entryPos, decoder);
    decoder.itemsLeft = static_cast<uint16_t>(items);
    decoder.outputPos = out;
    decoder.producedTotal += static_cast<uint64_t>(out - entryOutput);
    decoder.copyLeft = 0;
    if (corrupt) {
        Fail(ResultCorruptData);
        return false;
    }
    return true;
}
