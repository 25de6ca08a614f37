// The compression loop: the caller's input blocks flow through a sliding window, the
// dictionary yields the longest match at every position, one step of lazy matching chooses
// between literal and match, and the items go to the block encoder.
//
// The window (2 * DictSize + 257 bytes):
//   0 .. DictSize-1                  history before the current stretch
//   DictSize .. 2*DictSize-1         the positions curPos walks through between two shifts
//   2*DictSize .. 2*DictSize+255     lookahead, so a 256-byte comparison from the last position
//                                    stays inside the window
// When curPos reaches 2 * DictSize the upper DictSize + 256 bytes move down by DictSize and the
// next DictSize input bytes are appended. Bytes beyond the valid input (zeros at first, older
// data after a shift) take part in the dictionary's comparisons; matches are cut to the
// lookahead, but which earlier string wins near the end depends on them, so they are never
// cleared.
//
// CompressBuffer suspends when the window needs the next input block (ResultInputConsumed) or
// when the output chunk is full (ResultOk), and resumes at the same point on the next call.
// All state lives in members; only resume tags go on the continuation stack. The loop is a
// switch on its resume tag, like every resumable routine: the tags are the call sites that may
// suspend, and the steps numbered after them are internal, never pushed.
#include <algorithm>
#include <cstring>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

constexpr int32_t Dict = EncoderDictSize;
// Window index at which the positions end and the window shifts.
constexpr int32_t ShiftPos = 2 * Dict;
// Window index where input bytes are appended after a shift.
constexpr int32_t RefillStart = Dict + MaxMatch;
// Bytes that the shift moves down: the current stretch and its lookahead.
constexpr size_t ShiftLength = static_cast<size_t>(Dict + MaxMatch);

// Copies that may be empty: a length of 0 touches no pointer (the block may be null).
inline void CopyBytes(uint8_t* to, const uint8_t* from, size_t length) {
    if (length != 0) std::memcpy(to, from, length);
}

}  // namespace

// Resume points of CompressBuffer.
enum : int32_t {
    kCompressAdvance = 1,  // AdvanceWindow after a candidate was saved
    kCompressLiteral = 2,  // BufferItem of a literal
    kCompressMatch = 3,    // BufferItem of a match
    kCompressSkip = 4,     // AdvanceWindow over the rest of a match
    kCompressFinish = 5,   // FinishEncoding
    kCompressNextPosition, // internal steps, never pushed: the next position of the window,
    kCompressSkipNext,     // the next position inside a match
};

// Resume point of AdvanceWindow: waiting for a block at a window shift or during a refill.
enum : int32_t { kAdvanceAwaitBlock = 1 };

void LZHCoderFrozen::ResetEncoderState() {
    encoder.freeHead = 1;
    encoder.firstFillPending = 1;
    encoder.curPos = Dict;
    encoder.matchLen = 0;
    encoder.matchPos = 0;
    encoder.prevMatchLen = 0;
    encoder.prevMatchPos = 0;
    encoder.lookahead = 0;
    input.blockData = nullptr;
    input.blockSize = 0;
    encoder.encodeFinished = false;

    encoder.itemBuffer[0] = 0;
    encoder.itemPos = 0;
    encoder.flagPos = 0;
    encoder.flagMask = 0;
    std::fill_n(encoder.symbolFreq, SymbolCount, uint16_t{0});
    std::fill_n(encoder.positionFreq, EncoderPositionCodes, uint16_t{0});
    encoder.depth = 0;

    encoder.bitBuffer = 0;
    encoder.bitsFree = 8;
    encoder.chunkPos = 0;
}

CoderResult LZHCoderFrozen::PrepareCompressBuffer(const uint8_t* data, uint32_t length) {
    // A longer block would not fit the part of the window it is read into. While part of the
    // current block is still kept back for the next window shift, the engine reads from that
    // block later: a new one now would have those bytes taken from the wrong block, and
    // possibly from beyond its end.
    if (length > static_cast<uint32_t>(Dict) || (data == nullptr && length != 0) || encoder.heldLength != 0) {
        return ResultInvalidArgument;
    }
    input.blockData = data;
    input.blockSize = length;
    return ResultOk;
}

CoderResult LZHCoderFrozen::FlushCompressBuffer() {
    encoder.inputFlushed = 1;
    return ResultOk;
}

void LZHCoderFrozen::ReleaseBlock() {
    // Every byte of the block is in the window now; a block is never read twice.
    input.blockData = nullptr;
    input.blockSize = 0;
}

bool LZHCoderFrozen::FirstFill() {
    if (encoder.inputFlushed == 0 && input.blockSize < encoder.fillNeed) {
        CopyBytes(encoder.window + encoder.fillIndex, input.blockData, static_cast<size_t>(input.blockSize));
        encoder.fillIndex += static_cast<uint32_t>(input.blockSize);
        encoder.fillNeed -= static_cast<int32_t>(input.blockSize);
        encoder.lookahead += static_cast<int32_t>(input.blockSize);
        return false;
    }
    encoder.firstFillPending = 0;
    if (input.blockSize >= encoder.fillNeed) {
        CopyBytes(encoder.window + encoder.fillIndex, input.blockData, static_cast<size_t>(encoder.fillNeed));
        encoder.heldOffset = static_cast<uint32_t>(encoder.fillNeed);
        encoder.heldLength = static_cast<uint32_t>(input.blockSize - encoder.fillNeed);
        encoder.lookahead += encoder.fillNeed;
    } else {
        CopyBytes(encoder.window + encoder.fillIndex, input.blockData, static_cast<size_t>(input.blockSize));
        encoder.heldOffset = encoder.heldLength = 0;
        encoder.lookahead += static_cast<int32_t>(input.blockSize);
    }
    encoder.fillIndex = static_cast<uint32_t>(RefillStart);
    encoder.fillNeed = Dict;

    InsertString();
    if (encoder.matchLen > encoder.lookahead) encoder.matchLen = encoder.lookahead;
    return true;
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::AdvanceWindow() {
    switch (PopTag()) {
    case FreshEntry:
        ++encoder.curPos;
        --encoder.lookahead;
        if (encoder.curPos != ShiftPos) break;
        std::memmove(encoder.window, encoder.window + Dict, ShiftLength);
        // The part of the current block kept back at the last refill goes in first.
        CopyBytes(encoder.window + RefillStart, input.blockData + encoder.heldOffset, encoder.heldLength);
        encoder.lookahead += static_cast<int32_t>(encoder.heldLength);
        encoder.fillNeed -= static_cast<int32_t>(encoder.heldLength);
        encoder.fillIndex = static_cast<uint32_t>(RefillStart) + encoder.heldLength;
        encoder.heldOffset = encoder.heldLength = 0;
        // curPos stays at ShiftPos until the caller has handed over the next block.
        if (encoder.inputFlushed == 0) return Suspend(kAdvanceAwaitBlock);
        encoder.fillNeed = Dict;
        encoder.curPos = Dict;
        break;
    case kAdvanceAwaitBlock:
        if (!TakeRefillBlock()) return Suspend(kAdvanceAwaitBlock);
        break;
    }
    AdvanceDictionary();
    return Done;
}

bool LZHCoderFrozen::TakeRefillBlock() {
    if (input.blockSize > encoder.fillNeed) {
        CopyBytes(encoder.window + encoder.fillIndex, input.blockData, static_cast<size_t>(encoder.fillNeed));
        encoder.lookahead += encoder.fillNeed;
        encoder.heldOffset = static_cast<uint32_t>(encoder.fillNeed);
        encoder.heldLength = static_cast<uint32_t>(input.blockSize - encoder.fillNeed);
    } else {
        CopyBytes(encoder.window + encoder.fillIndex, input.blockData, static_cast<size_t>(input.blockSize));
        encoder.lookahead += static_cast<int32_t>(input.blockSize);
        encoder.heldOffset = encoder.heldLength = 0;
        if (encoder.inputFlushed == 0) {
            encoder.fillIndex += static_cast<uint32_t>(input.blockSize);
            encoder.fillNeed -= static_cast<int32_t>(input.blockSize);
            return false;
        }
    }
    encoder.fillNeed = Dict;
    encoder.curPos = Dict;
    return true;
}

CoderResult LZHCoderFrozen::CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    // The bit output stores up to a whole chunk straight into out and reports through produced.
    if (out == nullptr || produced == nullptr || outSize < OutputChunkSize) {
        return ResultInvalidArgument;
    }
    // No arrays: InitCompress failed, or the run was closed with FinalCompress.
    if (encoder.window == nullptr) return ResultNotReady;
    if (!Succeeded(status)) return status;
    // The stream is complete: nothing more is written, however often the host calls again.
    if (encoder.encodeFinished) {
        *produced = 0;
        return ResultInputConsumed;
    }

    encoder.outBuffer = out;
    encoder.outCount = produced;
    *produced = 0;

    const int32_t tag = PopTag();
    if (tag == 0 && encoder.firstFillPending != 0 && !FirstFill()) {
        ReleaseBlock();
        return ResultInputConsumed;
    }
    const CoderResult result = RunCompressLoop(tag);
    if (result == ResultInputConsumed) ReleaseBlock();
    return EndBufferCall(result);
}

// The item of the previous position's match: symbol 256.. for lengths 3..; the position value
// is the distance minus 1. The mask keeps it right across a window shift between finding the
// match and emitting it.
inline uint16_t LZHCoderFrozen::MatchSymbol() const {
    return static_cast<uint16_t>(encoder.prevMatchLen + MatchSymbolOffset);
}

inline uint16_t LZHCoderFrozen::MatchPosition() const {
    return static_cast<uint16_t>((encoder.curPos - encoder.prevMatchPos - 2) & (Dict - 1));
}

// Lazy matching over the window. A resumed call goes straight to the call that suspended; the
// callee resumes itself from its own tag.
CoderResult LZHCoderFrozen::RunCompressLoop(int32_t tag) {
    int32_t step = tag == FreshEntry ? kCompressNextPosition : tag;
    // A callee did not complete: the loop goes on at this step with the same call.
    auto stop = [&](RoutineResult callee, CoderResult suspendedFor) {
        StopAt(step, callee);
        return callee == Suspended ? suspendedFor : status;
    };

    for (;;) {
        switch (step) {
        case kCompressNextPosition:
            if (encoder.lookahead <= 0) {
                step = kCompressFinish;
                break;
            }
            encoder.prevMatchLen = encoder.matchLen;
            encoder.prevMatchPos = encoder.matchPos;
            step = kCompressAdvance;
            [[fallthrough]];
        case kCompressAdvance:
            // A step inside the stretch skips AdvanceWindow's resume handling.
            if (StepOverMatch(1) == 0) {
                if (const RoutineResult r = AdvanceWindow(); r != Done) return stop(r, ResultInputConsumed);
            }
            if (encoder.matchLen > encoder.lookahead) encoder.matchLen = encoder.lookahead;
            // Lazy matching: the previous position's match is used only if it is long enough
            // and the match here is not longer; equal lengths keep the earlier match.
            if (encoder.matchLen > encoder.prevMatchLen || encoder.prevMatchLen < MatchThreshold) {
                // An item inside a group is buffered here; the resumable step takes the rest.
                if (BufferItemInGroup(encoder.window[encoder.curPos - 1], 0)) {
                    step = kCompressNextPosition;
                    break;
                }
                step = kCompressLiteral;
            } else {
                if (BufferItemInGroup(MatchSymbol(), MatchPosition())) {
                    --encoder.prevMatchLen;
                    step = kCompressSkipNext;
                    break;
                }
                step = kCompressMatch;
            }
            break;

        case kCompressLiteral:
            if (const RoutineResult r = BufferItem(encoder.window[encoder.curPos - 1], 0); r != Done) {
                return stop(r, ResultOk);
            }
            step = kCompressNextPosition;
            break;

        case kCompressMatch: {
            if (const RoutineResult r = BufferItem(MatchSymbol(), MatchPosition()); r != Done) return stop(r, ResultOk);
            // Step over the rest of the match; curPos ends on the first byte after it.
            --encoder.prevMatchLen;
            step = kCompressSkipNext;
            break;
        }

        case kCompressSkipNext:
            // The steps inside the stretch go on here, without a round through the switch.
            if (encoder.prevMatchLen > 0) encoder.prevMatchLen -= StepOverMatch(encoder.prevMatchLen);
            if (encoder.prevMatchLen <= 0) {
                if (encoder.matchLen > encoder.lookahead) encoder.matchLen = encoder.lookahead;
                step = kCompressNextPosition;
                break;
            }
            step = kCompressSkip;
            [[fallthrough]];
        case kCompressSkip:
            // A step inside the stretch skips AdvanceWindow's resume handling.
            if (StepOverMatch(1) == 0) {
                if (const RoutineResult r = AdvanceWindow(); r != Done) return stop(r, ResultInputConsumed);
            }
            --encoder.prevMatchLen;
            step = kCompressSkipNext;
            break;

        case kCompressFinish:
            if (const RoutineResult r = FinishEncoding(); r != Done) return stop(r, ResultOk);
            *encoder.outCount = encoder.chunkPos;
            encoder.encodeFinished = true;
            return ResultInputConsumed;

        default:
            // Only tags of this routine are ever popped here; anything else starts afresh.
            step = kCompressNextPosition;
            break;
        }
    }
}
