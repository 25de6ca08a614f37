// The decompressor's buffer operations and its decoding loop. The caller's output buffer is
// the sliding window: its first windowSize bytes are a ring that literals and match copies
// fill in order, and that is handed to the host whole each time it fills, and once more,
// partly filled, at the end of the stream.
#include <cstring>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;

CoderResult LZHCoderFrozen::PrepareUncompressBuffer(const uint8_t* data, uint32_t length) {
    if (inputCopy == nullptr) return ResultNotReady;
    // The bit input reads at most windowSize + 1 bytes of a block; a longer block or a missing
    // one would leave it reading bytes that were never copied.
    if ((data == nullptr && length != 0) || length > static_cast<uint32_t>(windowSize) + 1) {
        return ResultInvalidArgument;
    }
    if (inputEnded != 0) return ResultOk;  // blocks after the end of the input are ignored
    if (length < static_cast<uint32_t>(windowSize)) inputEnded = 1;
    blockData = data;
    if (length != 0) std::memcpy(inputCopy, data, length);
    blockSize = length;
    awaitingBlock = false;
    return ResultOk;
}

namespace {
// Resume points of DecodeSymbol.
enum : int32_t {
    kSymbolItemCount = 1,      // the 16-bit item count of a new block
    kSymbolLengthTable = 2,    // the length-code table
    kSymbolLengths = 3,        // the symbol lengths
    kSymbolPositionTable = 4,  // the position-code table
    kSymbolConsume = 5,        // consuming the code of the decoded symbol
};
}  // namespace

uint16_t LZHCoderFrozen::DecodeSymbol(uint32_t& ended, bool& suspended) {
    int c = 0;
    bool ok = false;
    suspended = false;
    switch (PopTag()) {
    case kSymbolItemCount:
        goto itemCount;
    case kSymbolLengthTable:
        goto lengthTable;
    case kSymbolLengths:
        goto symbolLengths;
    case kSymbolPositionTable:
        goto positionTable;
    case kSymbolConsume:
        c = PopValue();
        goto consume;
    default:
        break;
    }

    if (itemsLeft == 0) {
    itemCount:
        itemsLeft = GetBits(ItemCountWidth, suspended);
        if (suspended) {
            PushTag(kSymbolItemCount);
            return 0;
        }
    lengthTable:
        ok = ReadAuxLengths(LengthCodeCount, LengthCountWidth, LengthCodeSpecialIndex, suspended);
        if (suspended) {
            PushTag(kSymbolLengthTable);
            return 0;
        }
        if (ok) {
        symbolLengths:
            ok = ReadSymbolLengths(suspended);
            if (suspended) {
                PushTag(kSymbolLengths);
                return 0;
            }
        }
        if (ok) {
        positionTable:
            ok = ReadAuxLengths(decodePositionCodes, decodePositionWidth, NoSpecialIndex,
                                suspended);
            if (suspended) {
                PushTag(kSymbolPositionTable);
                return 0;
            }
        }
        if (itemsLeft == 0 || !ok) {
            ended = 1;
            return 0;
        }
    }

    --itemsLeft;
    c = LookupCode(symbolLookup, SymbolCount, SymbolTableBits);
    if (c < 0) {
        FailCorrupt(suspended);
        return 0;
    }
consume:
    if (FillBits(readSymbolLen[c]) != 0) {
        PushValue(c);
        PushTag(kSymbolConsume);
        suspended = true;
        return 0;
    }
    return static_cast<uint16_t>(c);
}

namespace {
// Resume points of DecodePosition.
enum : int32_t {
    kPositionConsume = 1,  // consuming the code of the decoded position code
    kPositionExtra = 2,    // reading the extra bits
};
}  // namespace

uint16_t LZHCoderFrozen::DecodePosition(bool& suspended) {
    int j = 0;
    int e = 0;
    uint32_t base = 0;
    uint16_t x = 0;
    suspended = false;
    switch (PopTag()) {
    case kPositionConsume:
        j = PopValue();
        goto consume;
    case kPositionExtra:
        base = static_cast<uint32_t>(PopValue());
        e = PopValue();
        goto extraBits;
    default:
        break;
    }

    j = LookupCode(auxLookup, decodePositionCodes, AuxTableBits);
    if (j < 0) {
        FailCorrupt(suspended);
        return 0;
    }
consume:
    if (FillBits(readAuxLen[j]) != 0) {
        PushValue(j);
        PushTag(kPositionConsume);
        suspended = true;
        return 0;
    }
    if (j == 0) return 0;
    e = j - 1;
    base = 1u << e;
extraBits:
    x = GetBits(e, suspended);
    if (suspended) {
        PushValue(e);
        PushValue(static_cast<int32_t>(base));
        PushTag(kPositionExtra);
        return 0;
    }
    return static_cast<uint16_t>(base + x);
}

CoderResult LZHCoderFrozen::UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    if (inputCopy == nullptr) return ResultNotReady;
    // The ring always spans windowSize bytes, whatever outSize says.
    if (out == nullptr || produced == nullptr || outSize < static_cast<uint32_t>(windowSize)) {
        return ResultInvalidArgument;
    }
    *produced = 0;
    // A failed run stays failed, and a finished one stays finished, without touching anything.
    if ((status & 1) == 0) return status;
    // Input was asked for and no block has come since: ask again rather than re-read the old one.
    if (decodeFinished || awaitingBlock) return ResultInputConsumed;

    outputBuffer = out;
    const CoderResult result = RunDecodeLoop(outSize, produced);
    if (StacksOverflowed()) status = ResultCorruptData;
    return (status & 1) == 0 ? status : result;
}

namespace {
// Resume points of UncompressBuffer.
enum : int32_t {
    kLoopStartInput = 1,         // starting the bit input
    kLoopSymbol = 2,             // decoding the next symbol
    kLoopRingFullLiteral = 3,    // a literal filled the ring: it starts again at 0
    kLoopPosition = 4,           // decoding the position of a counted match
    kLoopRingFullMatch = 5,      // a match copy filled the ring: it goes on at 0
    kLoopEnded = 6,              // the end was reached and the last output delivered
};
}  // namespace

CoderResult LZHCoderFrozen::RunDecodeLoop(uint32_t outSize, uint32_t* produced) {
    uint8_t* const ring = outputBuffer;
    bool suspended = false;
    uint16_t c = 0;
    uint16_t p = 0;

    switch (PopTag()) {
    case kLoopStartInput:
        goto startInput;
    case kLoopSymbol:
        goto symbol;
    case kLoopRingFullLiteral:
        outputPos = 0;  // the host has taken the full ring
        goto nextItem;
    case kLoopPosition:
        goto position;
    case kLoopRingFullMatch:
        outputPos = 0;
        goto copyNext;
    case kLoopEnded:
        decodeFinished = true;
        return ResultInputConsumed;
    default:
        break;
    }

    // Bytes before the start of the data count as spaces.
    std::memset(ring, InitialWindowByte, outSize);
    if (firstFillPending != 0) {
    startInput:
        if (StartBitInput() != 0) {
            PushTag(kLoopStartInput);
            return ResultInputConsumed;
        }
        firstFillPending = 0;
    }

    for (;;) {
    nextItem:
        if (producedTotal >= expectedSize) goto streamEnd;
        // Items made of the zero bits that stand in after the end of the input are not data.
        if (phantomBytes != 0 && ConsumedPastInput()) goto streamEnd;
        if (itemsLeft != 0 && !DecodeItemsFast()) return status;
        if (producedTotal >= expectedSize) goto streamEnd;
    symbol:
        c = DecodeSymbol(blocksEnded, suspended);
        if (suspended) {
            PushTag(kLoopSymbol);
            return ResultInputConsumed;
        }
        if (blocksEnded != 0) goto streamEnd;

        if (c < FirstMatchSymbol) {
            ring[outputPos++] = static_cast<uint8_t>(c);
            ++producedTotal;
            if (outputPos < windowSize) continue;
            *produced = static_cast<uint32_t>(outputPos);
            PushTag(kLoopRingFullLiteral);
            return ResultOk;
        }

        // A match counts whole as soon as its symbol is decoded; the last one is cut so that
        // the output stops exactly at the expected size.
        copyLeft = c - MatchSymbolOffset;
        if (static_cast<uint64_t>(copyLeft) > expectedSize - producedTotal) {
            copyLeft = static_cast<int32_t>(expectedSize - producedTotal);
        }
        producedTotal += static_cast<uint64_t>(copyLeft);
    position:
        p = DecodePosition(suspended);
        if (suspended) {
            PushTag(kLoopPosition);
            return ResultInputConsumed;
        }
        copyFrom = outputPos - p - 1;
        if (copyFrom < 0) copyFrom += windowSize;

        if (outputPos > copyFrom && outputPos < windowSize - 257) {
            // Neither index reaches the end of the ring; byte by byte so that an overlapping
            // match repeats its pattern.
            for (; copyLeft > 0; --copyLeft) ring[outputPos++] = ring[copyFrom++];
            continue;
        }
        for (;;) {
            ring[outputPos++] = ring[copyFrom];
            if (outputPos == windowSize) {
                *produced = static_cast<uint32_t>(outputPos);
                PushTag(kLoopRingFullMatch);
                return ResultOk;
            }
        copyNext:
            if (++copyFrom == windowSize) copyFrom = 0;
            if (--copyLeft <= 0) break;
        }
    }

streamEnd:
    // Valid streams reach the expected size before their blocks or their input end.
    if (producedTotal < expectedSize || ConsumedPastInput()) status = ResultCorruptData;
    if (outputPos == 0) {
        decodeFinished = true;
        return ResultInputConsumed;
    }
    *produced = static_cast<uint32_t>(outputPos);
    PushTag(kLoopEnded);
    return ResultOk;
}
