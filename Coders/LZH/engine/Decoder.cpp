// The decompressor's buffer operations and its decoding loop. The caller's output buffer is
// the sliding window: its first windowSize bytes are a ring that literals and match copies
// fill in order, and that is handed to the host whole each time it fills, and once more,
// partly filled, at the end of the stream.
#include <cstring>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;
using namespace LZHEngine;

CoderResult LZHCoderFrozen::PrepareUncompressBuffer(const uint8_t* data, uint32_t length) {
    if (decoder.inputCopy == nullptr) return ResultNotReady;
    // The bit input reads at most windowSize + 1 bytes of a block; a longer block or a missing
    // one would leave it reading bytes that were never copied.
    if ((data == nullptr && length != 0) || length > static_cast<uint32_t>(decoder.windowSize) + 1) {
        return ResultInvalidArgument;
    }
    if (decoder.lastBlockHandedOver != 0) return ResultOk;  // blocks after the end of the input are ignored
    if (length < static_cast<uint32_t>(decoder.windowSize)) decoder.lastBlockHandedOver = 1;
    input.blockData = data;
    if (length != 0) std::memcpy(decoder.inputCopy, data, length);
    input.blockSize = length;
    decoder.awaitingBlock = false;
    return ResultOk;
}

namespace {

// Resume points of DecodeSymbol, then its internal step, never pushed.
enum : int32_t {
    kSymbolItemCount = 1,      // the 16-bit item count of a new block
    kSymbolLengthTable = 2,    // the length-code table
    kSymbolLengths = 3,        // the symbol lengths
    kSymbolPositionTable = 4,  // the position-code table
    kSymbolConsume = 5,        // consuming the code of the decoded symbol
    kSymbolLookup,             // looking the next symbol up in the block's tables
};

// Resume points of DecodePosition.
enum : int32_t {
    kPositionConsume = 1,  // consuming the code of the decoded position code
    kPositionExtra = 2,    // reading the extra bits
};

// Resume points of UncompressBuffer, then its internal steps, never pushed.
enum : int32_t {
    kLoopStartInput = 1,       // starting the bit input
    kLoopSymbol = 2,           // decoding the next symbol
    kLoopRingFullLiteral = 3,  // a literal filled the ring: it starts again at 0
    kLoopPosition = 4,         // decoding the position of a counted match
    kLoopRingFullMatch = 5,    // a match copy filled the ring: it goes on at 0
    kLoopEnded = 6,            // the end was reached and the last output delivered
    kLoopBegin,                // the first call: the ring is cleared
    kLoopNextItem,             // the next item, through the fast path where it may run
    kLoopCopy,                 // a match copy that may reach the end of the ring
    kLoopStreamEnd,            // the stream has ended: its verdict and the last output
};

// A match copy starting below this index and reading behind it cannot reach the end of the
// ring, so it needs no check per byte.
constexpr int32_t RingEdgeReach = MaxMatch + 1;

}  // namespace

// The next symbol of the current block, opening a new block (its item count and its three
// tables) when the current one is used up. ended is set when the stream has no more blocks:
// a block of no items, or tables that form no code.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::DecodeSymbol(uint16_t& symbol, uint32_t& ended) {
    int c = 0;  // the decoded symbol
    auto saved = [&] { return std::tie(c); };
    bool usable = true;

    int32_t step = PopTag();
    if (step == FreshEntry) {
        // A new block's header goes through its fast path when the input holds all of it.
        step = decoder.itemsLeft != 0 || ReadBlockHeaderFast() ? kSymbolLookup : kSymbolItemCount;
    }
    if (step == kSymbolConsume) RestoreValues(saved());

    switch (step) {
    case kSymbolItemCount:
        if (const RoutineResult r = GetBits(ItemCountWidth, decoder.itemsLeft); r != Done) {
            return StopAt(kSymbolItemCount, r);
        }
        [[fallthrough]];
    case kSymbolLengthTable:
        if (const RoutineResult r =
                ReadAuxLengths(LengthCodeCount, LengthCountWidth, LengthCodeSpecialIndex, LZHDecode::TableKind::Plain, usable);
            r != Done) {
            return StopAt(kSymbolLengthTable, r);
        }
        if (!usable) break;
        [[fallthrough]];
    case kSymbolLengths:
        if (const RoutineResult r = ReadSymbolLengths(usable); r != Done) return StopAt(kSymbolLengths, r);
        if (!usable) break;
        [[fallthrough]];
    case kSymbolPositionTable:
        if (const RoutineResult r = ReadAuxLengths(decoder.decodePositionCodes, decoder.decodePositionWidth, NoSpecialIndex,
                                                    LZHDecode::TableKind::Positions, usable);
            r != Done) {
            return StopAt(kSymbolPositionTable, r);
        }
        if (decoder.itemsLeft == 0 || !usable) break;
        CombineMatchEntries();
        [[fallthrough]];
    case kSymbolLookup:
        --decoder.itemsLeft;
        c = LookupCode(decoder.symbolLookup, SymbolCount, SymbolTableBits);
        if (c < 0) return Fail(ResultCorruptData);
        [[fallthrough]];
    case kSymbolConsume:
        if (const RoutineResult r = FillBits(decoder.readSymbolLen[c]); r != Done) {
            return StopAt(kSymbolConsume, r, saved());
        }
        symbol = static_cast<uint16_t>(c);
        return Done;
    }
    // The block cannot be decoded, or it is empty: the stream has no more items.
    ended = 1;
    return Done;
}

// The position of a match: its code, then for a code j of 2 or more the j - 1 extra bits
// below its leading 1.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::DecodePosition(uint16_t& position) {
    int j = 0;          // the position code
    int e = 0;          // the number of extra bits
    uint32_t base = 0;  // 2 to the power e
    auto consuming = [&] { return std::tie(j); };
    auto extra = [&] { return std::tie(e, base); };
    uint16_t bits = 0;

    const int32_t tag = PopTag();
    if (tag == kPositionConsume) RestoreValues(consuming());
    if (tag == kPositionExtra) RestoreValues(extra());

    switch (tag) {
    case FreshEntry:
        j = LookupCode(decoder.auxLookup, decoder.decodePositionCodes, AuxTableBits);
        if (j < 0) return Fail(ResultCorruptData);
        [[fallthrough]];
    case kPositionConsume:
        if (const RoutineResult r = FillBits(decoder.readAuxLen[j]); r != Done) {
            return StopAt(kPositionConsume, r, consuming());
        }
        if (j == 0) {
            position = 0;
            return Done;
        }
        e = j - 1;
        base = 1u << e;
        [[fallthrough]];
    case kPositionExtra:
        if (const RoutineResult r = GetBits(e, bits); r != Done) return StopAt(kPositionExtra, r, extra());
        break;
    }
    position = static_cast<uint16_t>(base + bits);
    return Done;
}

CoderResult LZHCoderFrozen::UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    if (decoder.inputCopy == nullptr) return ResultNotReady;
    // The ring always spans windowSize bytes, whatever outSize says.
    if (out == nullptr || produced == nullptr || outSize < static_cast<uint32_t>(decoder.windowSize)) {
        return ResultInvalidArgument;
    }
    *produced = 0;
    // A failed run stays failed, and a finished one stays finished, without touching anything.
    if (!Succeeded(status)) return status;
    // Input was asked for and no block has come since: ask again rather than re-read the old one.
    if (decoder.decodeFinished || decoder.awaitingBlock) return ResultInputConsumed;

    decoder.outputBuffer = out;
    return EndBufferCall(RunDecodeLoop(outSize, produced));
}

CoderResult LZHCoderFrozen::RunDecodeLoop(uint32_t outSize, uint32_t* produced) {
    uint8_t* const ring = decoder.outputBuffer;
    int32_t step = PopTag();
    if (step == FreshEntry) step = kLoopBegin;

    // A callee did not complete: the loop goes on at this step with the same call.
    auto stop = [&](RoutineResult callee) {
        StopAt(step, callee);
        return callee == Suspended ? ResultInputConsumed : status;
    };
    // The ring is full and goes to the host, which calls again with it emptied.
    auto deliverRing = [&](int32_t resumeTag) {
        *produced = static_cast<uint32_t>(decoder.outputPos);
        Suspend(resumeTag);
        return ResultOk;
    };
    // One byte of a match copy is done; true while the match goes on.
    auto copyGoesOn = [&] {
        if (++decoder.copyFrom == decoder.windowSize) decoder.copyFrom = 0;
        return --decoder.copyLeft > 0;
    };

    for (;;) {
        switch (step) {
        case kLoopBegin:
            // Bytes before the start of the data count as spaces.
            std::memset(ring, InitialWindowByte, outSize);
            step = decoder.firstBlockUnopened != 0 ? kLoopStartInput : kLoopNextItem;
            break;

        case kLoopStartInput:
            if (const RoutineResult r = StartBitInput(); r != Done) return stop(r);
            decoder.firstBlockUnopened = 0;
            step = kLoopNextItem;
            break;

        case kLoopRingFullLiteral:
            decoder.outputPos = 0;  // the host has taken the full ring
            [[fallthrough]];
        case kLoopNextItem:
            step = kLoopSymbol;
            // Items made of the zero bits that stand in after the end of the input are not data.
            if (decoder.producedTotal >= decoder.expectedSize || (decoder.phantomBytes != 0 && decoder.ConsumedPastInput())) {
                step = kLoopStreamEnd;
                break;
            }
            if (decoder.itemsLeft != 0 && !DecodeItemsFast()) return status;
            if (decoder.producedTotal >= decoder.expectedSize) {
                step = kLoopStreamEnd;
                break;
            }
            [[fallthrough]];
        case kLoopSymbol: {
            uint16_t c = 0;
            if (const RoutineResult r = DecodeSymbol(c, decoder.blocksEnded); r != Done) return stop(r);
            if (decoder.blocksEnded != 0) {
                step = kLoopStreamEnd;
                break;
            }
            if (c < FirstMatchSymbol) {
                ring[decoder.outputPos++] = static_cast<uint8_t>(c);
                ++decoder.producedTotal;
                if (decoder.outputPos == decoder.windowSize) return deliverRing(kLoopRingFullLiteral);
                step = kLoopNextItem;
                break;
            }
            // A match counts whole as soon as its symbol is decoded; the last one is cut so that
            // the output stops exactly at the expected size.
            decoder.copyLeft = c - MatchSymbolOffset;
            if (static_cast<uint64_t>(decoder.copyLeft) > decoder.expectedSize - decoder.producedTotal) {
                decoder.copyLeft = static_cast<int32_t>(decoder.expectedSize - decoder.producedTotal);
            }
            decoder.producedTotal += static_cast<uint64_t>(decoder.copyLeft);
            step = kLoopPosition;
            [[fallthrough]];
        }
        case kLoopPosition: {
            uint16_t p = 0;
            if (const RoutineResult r = DecodePosition(p); r != Done) return stop(r);
            decoder.copyFrom = decoder.outputPos - p - 1;
            if (decoder.copyFrom < 0) decoder.copyFrom += decoder.windowSize;
            step = kLoopNextItem;
            if (decoder.outputPos > decoder.copyFrom && decoder.outputPos < decoder.windowSize - RingEdgeReach) {
                // Neither index reaches the end of the ring; byte by byte so that an
                // overlapping match repeats its pattern.
                for (; decoder.copyLeft > 0; --decoder.copyLeft) ring[decoder.outputPos++] = ring[decoder.copyFrom++];
                break;
            }
            [[fallthrough]];
        }
        case kLoopCopy:
            do {
                ring[decoder.outputPos++] = ring[decoder.copyFrom];
                if (decoder.outputPos == decoder.windowSize) return deliverRing(kLoopRingFullMatch);
            } while (copyGoesOn());
            step = kLoopNextItem;
            break;

        case kLoopRingFullMatch:
            decoder.outputPos = 0;  // the host has taken the full ring
            step = copyGoesOn() ? kLoopCopy : kLoopNextItem;
            break;

        case kLoopStreamEnd:
            // Valid streams reach the expected size before their blocks or their input end.
            if (decoder.producedTotal < decoder.expectedSize || decoder.ConsumedPastInput()) Fail(ResultCorruptData);
            if (decoder.outputPos == 0) {
                decoder.decodeFinished = true;
                return ResultInputConsumed;
            }
            *produced = static_cast<uint32_t>(decoder.outputPos);
            Suspend(kLoopEnded);
            return ResultOk;

        case kLoopEnded:
            decoder.decodeFinished = true;
            return ResultInputConsumed;

        default:
            // Only tags of this routine are ever popped here.
            Fail(ResultCorruptData);
            return status;
        }
    }
}
