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
        if (decoder.inputPos < decoder.inputAvail - 1) {
            ++decoder.inputPos;
            byte = decoder.inputCopy[decoder.inputPos];
            return Done;
        }
        // The block is used up.
        if (decoder.firstBlockUnopened != 0) {
            // The first block of the run was handed over before the first buffer call.
            decoder.firstBlockUnopened = 0;
        } else if (decoder.lastBlockHandedOver != 0) {
            input.blockSize = 0;  // no more input: zero bytes for ever
        } else {
            decoder.awaitingBlock = true;
            return Suspend(kFetchByteOpenBlock);
        }
        [[fallthrough]];
    case kFetchByteOpenBlock:
        break;
    default:
        return Unreachable();
    }
    decoder.inputAvail = input.blockSize;
    if (decoder.inputAvail == 0) {
        ++decoder.phantomBytes;
        byte = 0;
        return Done;
    }
    decoder.inputPos = 0;
    byte = decoder.inputCopy[0];
    return Done;
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::FillBits(int n) {
    auto saved = [&] { return std::tie(n); };
    int32_t step = PopTag();
    if (step == FreshEntry) {
        decoder.nextBits = static_cast<uint16_t>(decoder.nextBits << n);
        step = kFillBitsShiftIn;
    } else {
        RestoreValues(saved());
    }
    for (;;) {
        switch (step) {
        case kFillBitsShiftIn:
            if (n <= decoder.pendingBits) {
                decoder.pendingBits = static_cast<uint8_t>(decoder.pendingBits - n);
                decoder.nextBits = static_cast<uint16_t>(decoder.nextBits | (decoder.pendingByte >> decoder.pendingBits));
                return Done;
            }
            n -= decoder.pendingBits;
            // The consumed high bits of pendingByte land on the same stream bits already in
            // nextBits (or beyond its top), so OR-ing the whole byte is harmless.
            decoder.nextBits = static_cast<uint16_t>(decoder.nextBits | (decoder.pendingByte << n));
            [[fallthrough]];
        case kFillBitsFetch:
            if (const RoutineResult r = FetchByte(decoder.pendingByte); r != Done) {
                return StopAt(kFillBitsFetch, r, saved());
            }
            decoder.pendingBits = 8;
            step = kFillBitsShiftIn;
            break;
        default:
            return Unreachable();
        }
    }
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::GetBits(int n, uint16_t& value) {
    uint16_t x = 0;
    auto saved = [&] { return std::tie(x); };
    switch (PopTag()) {
    case FreshEntry:
        x = n == 0 ? 0 : static_cast<uint16_t>(decoder.nextBits >> (LZHDecoderState::LookaheadBits - n));
        break;
    case kGetBitsRefill:
        RestoreValues(saved());
        break;
    default:
        return Unreachable();
    }
    if (const RoutineResult r = FillBits(n); r != Done) return StopAt(kGetBitsRefill, r, saved());
    value = x;
    return Done;
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::StartBitInput() {
    switch (PopTag()) {
    case FreshEntry:
        decoder.nextBits = 0;
        decoder.pendingBits = 0;
        decoder.pendingByte = 0;
        decoder.itemsLeft = 0;  // no block read yet
        decoder.phantomBytes = 0;
        decoder.inputPos = NoBlockOpen;
        decoder.inputAvail = 1;
        [[fallthrough]];
    case kStartBitInputFill:
        if (const RoutineResult r = FillBits(LZHDecoderState::LookaheadBits); r != Done) {
            return StopAt(kStartBitInputFill, r);
        }
        break;
    default:
        return Unreachable();
    }
    return Done;
}
