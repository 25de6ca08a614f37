// Bit input of the decompressor: the stream is read most significant bit first from the
// engine's copy of the host's input block, through a 16-bit look-ahead (nextBits).
//
// Invariant between calls: nextBits holds the next 16 unread bits; after them come the low
// pendingBits bits of pendingByte, then the bytes of inputCopy after inputPos, then the blocks
// still to be handed over. Bits beyond the end of the input read as zeros.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

namespace {

// A read position at or past the end of every block: the first FetchByte opens the first block.
constexpr int64_t NoBlockOpen = 32768;

// Resume points of FetchByte: opening the block handed over last.
enum : int32_t { kFetchByteOpenBlock = 1 };

// Resume points of FillBits: fetching the next byte inside the refill loop; then its internal
// step, never pushed: shifting the pending byte in.
enum : int32_t { kFillBitsFetch = 1, kFillBitsShiftIn };

// Resume points of GetBits: the refill after the result was taken.
enum : int32_t { kGetBitsRefill = 1 };

// Resume points of StartBitInput: the first FillBits(16); the bit input is not reset again.
enum : int32_t { kStartBitInputFill = 1 };

}  // namespace

LZHCoderFrozen::RoutineResult LZHCoderFrozen::FetchByte(uint8_t& byte) {
    switch (PopTag()) {
    case FreshEntry:
        if (inputPos < inputAvail - 1) {
            ++inputPos;
            byte = inputCopy[inputPos];
            return Done;
        }
        // The block is used up.
        if (firstFillPending != 0) {
            // The first block of the run was handed over before the first buffer call.
            firstFillPending = 0;
        } else if (inputEnded != 0) {
            blockSize = 0;  // no more input: zero bytes for ever
        } else {
            awaitingBlock = true;
            return Suspend(kFetchByteOpenBlock);
        }
        [[fallthrough]];
    case kFetchByteOpenBlock:
        break;
    }
    inputAvail = blockSize;
    if (inputAvail == 0) {
        ++phantomBytes;
        byte = 0;
        return Done;
    }
    inputPos = 0;
    byte = inputCopy[0];
    return Done;
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::FillBits(int n) {
    const auto saved = std::tie(n);
    int32_t step = PopTag();
    if (step == FreshEntry) {
        nextBits = static_cast<uint16_t>(nextBits << n);
        step = kFillBitsShiftIn;
    } else {
        RestoreValues(saved);
    }
    for (;;) {
        switch (step) {
        case kFillBitsShiftIn:
            if (n <= pendingBits) {
                pendingBits = static_cast<uint8_t>(pendingBits - n);
                nextBits = static_cast<uint16_t>(nextBits | (pendingByte >> pendingBits));
                return Done;
            }
            n -= pendingBits;
            // The consumed high bits of pendingByte land on the same stream bits already in
            // nextBits (or beyond its top), so OR-ing the whole byte is harmless.
            nextBits = static_cast<uint16_t>(nextBits | (pendingByte << n));
            [[fallthrough]];
        case kFillBitsFetch:
            if (const RoutineResult r = FetchByte(pendingByte); r != Done) return StopAt(kFillBitsFetch, r, saved);
            pendingBits = 8;
            step = kFillBitsShiftIn;
            break;
        default:
            // Only tags of this routine are ever popped here.
            return Done;
        }
    }
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::GetBits(int n, uint16_t& value) {
    uint16_t x = 0;
    const auto saved = std::tie(x);
    switch (PopTag()) {
    case FreshEntry:
        x = n == 0 ? 0 : static_cast<uint16_t>(nextBits >> (16 - n));
        break;
    case kGetBitsRefill:
        RestoreValues(saved);
        break;
    }
    if (const RoutineResult r = FillBits(n); r != Done) return StopAt(kGetBitsRefill, r, saved);
    value = x;
    return Done;
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::StartBitInput() {
    switch (PopTag()) {
    case FreshEntry:
        nextBits = 0;
        pendingBits = 0;
        pendingByte = 0;
        itemsLeft = 0;  // no block read yet
        phantomBytes = 0;
        inputPos = NoBlockOpen;
        inputAvail = 1;
        [[fallthrough]];
    case kStartBitInputFill:
        if (const RoutineResult r = FillBits(16); r != Done) return StopAt(kStartBitInputFill, r);
        break;
    }
    return Done;
}
