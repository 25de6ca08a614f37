// Bit input of the decompressor: the stream is read most significant bit first from the
// engine's copy of the host's input block, through a 16-bit look-ahead (nextBits).
//
// Invariant between calls: nextBits holds the next 16 unread bits; after them come the low
// pendingBits bits of pendingByte, then the bytes of inputCopy after inputPos, then the blocks
// still to be handed over. Bits beyond the end of the input read as zeros.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

// Resume points of FetchByte: opening the block handed over last.
namespace {
enum : int32_t { kFetchByteOpenBlock = 1 };
}  // namespace

uint8_t LZHCoderFrozen::FetchByte(bool& suspended) {
    suspended = false;
    if (PopTag() != kFetchByteOpenBlock) {
        if (inputPos < inputAvail - 1) {
            ++inputPos;
            return inputCopy[inputPos];
        }
        // The block is used up.
        if (firstFillPending != 0) {
            // The first block of the run was handed over before the first buffer call.
            firstFillPending = 0;
        } else if (inputEnded != 0) {
            blockSize = 0;  // no more input: zero bytes for ever
        } else {
            PushTag(kFetchByteOpenBlock);
            awaitingBlock = true;
            suspended = true;
            return 0;
        }
    }
    inputAvail = blockSize;
    if (inputAvail == 0) {
        ++phantomBytes;
        return 0;
    }
    inputPos = 0;
    return inputCopy[0];
}

// Resume points of FillBits: fetching the next byte inside the refill loop.
namespace {
enum : int32_t { kFillBitsFetch = 1 };
}  // namespace

int LZHCoderFrozen::FillBits(int n) {
    bool resuming = PopTag() == kFillBitsFetch;
    if (resuming) {
        n = PopValue();
    } else {
        nextBits = static_cast<uint16_t>(nextBits << n);
    }
    for (;;) {
        if (!resuming) {
            if (n <= pendingBits) break;
            n -= pendingBits;
            // The consumed high bits of pendingByte land on the same stream bits already in
            // nextBits (or beyond its top), so OR-ing the whole byte is harmless.
            nextBits = static_cast<uint16_t>(nextBits | (pendingByte << n));
        }
        resuming = false;
        bool suspended = false;
        pendingByte = FetchByte(suspended);
        if (suspended) {
            PushValue(n);
            PushTag(kFillBitsFetch);
            return 1;
        }
        pendingBits = 8;
    }
    pendingBits = static_cast<uint8_t>(pendingBits - n);
    nextBits = static_cast<uint16_t>(nextBits | (pendingByte >> pendingBits));
    return 0;
}

// Resume points of GetBits: the refill after the result was taken.
namespace {
enum : int32_t { kGetBitsRefill = 1 };
}  // namespace

uint16_t LZHCoderFrozen::GetBits(int n, bool& suspended) {
    uint16_t x;
    if (PopTag() == kGetBitsRefill) {
        x = static_cast<uint16_t>(PopValue());
    } else {
        x = n == 0 ? 0 : static_cast<uint16_t>(nextBits >> (16 - n));
    }
    if (FillBits(n) != 0) {
        PushValue(x);
        PushTag(kGetBitsRefill);
        suspended = true;
        return 0;
    }
    suspended = false;
    return x;
}

// Resume points of StartBitInput: the first FillBits(16); the bit input is not reset again.
namespace {
enum : int32_t { kStartBitInputFill = 1 };
}  // namespace

int LZHCoderFrozen::StartBitInput() {
    if (PopTag() != kStartBitInputFill) {
        nextBits = 0;
        pendingBits = 0;
        pendingByte = 0;
        itemsLeft = 0;  // no block read yet
        phantomBytes = 0;
        // A read position past the end makes the first FetchByte open the first block.
        inputPos = 32768;
        inputAvail = 1;
    }
    if (FillBits(16) != 0) {
        PushTag(kStartBitInputFill);
        return 1;
    }
    return 0;
}
