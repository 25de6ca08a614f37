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
    freeHead = 1;
    firstFillPending = 1;
    curPos = Dict;
    matchLen = 0;
    matchPos = 0;
    prevMatchLen = 0;
    prevMatchPos = 0;
    lookahead = 0;
    blockData = nullptr;
    blockSize = 0;
    encodeFinished = false;

    itemBuffer[0] = 0;
    itemPos = 0;
    flagPos = 0;
    flagMask = 0;
    std::fill_n(symbolFreq, SymbolCount, uint16_t{0});
    std::fill_n(positionFreq, EncoderPositionCodes, uint16_t{0});
    depth = 0;

    bitBuffer = 0;
    bitsFree = 8;
    chunkPos = 0;
}

CoderResult LZHCoderFrozen::PrepareCompressBuffer(const uint8_t* data, uint32_t length) {
    // A longer block would not fit the part of the window it is read into. While part of the
    // current block is still kept back for the next window shift, the engine reads from that
    // block later: a new one now would have those bytes taken from the wrong block, and
    // possibly from beyond its end.
    if (length > static_cast<uint32_t>(Dict) || (data == nullptr && length != 0) || heldLength != 0) {
        return ResultInvalidArgument;
    }
    blockData = data;
    blockSize = length;
    return ResultOk;
}

CoderResult LZHCoderFrozen::FlushCompressBuffer() {
    inputEnded = 1;
    return ResultOk;
}

void LZHCoderFrozen::ReleaseBlock() {
    // Every byte of the block is in the window now; a block is never read twice.
    blockData = nullptr;
    blockSize = 0;
}

bool LZHCoderFrozen::FirstFill() {
    if (inputEnded == 0 && blockSize < fillNeed) {
        CopyBytes(window + fillIndex, blockData, static_cast<size_t>(blockSize));
        fillIndex += static_cast<uint32_t>(blockSize);
        fillNeed -= static_cast<int32_t>(blockSize);
        lookahead += static_cast<int32_t>(blockSize);
        return false;
    }
    firstFillPending = 0;
    if (blockSize >= fillNeed) {
        CopyBytes(window + fillIndex, blockData, static_cast<size_t>(fillNeed));
        heldOffset = static_cast<uint32_t>(fillNeed);
        heldLength = static_cast<uint32_t>(blockSize - fillNeed);
        lookahead += fillNeed;
    } else {
        CopyBytes(window + fillIndex, blockData, static_cast<size_t>(blockSize));
        heldOffset = heldLength = 0;
        lookahead += static_cast<int32_t>(blockSize);
    }
    fillIndex = static_cast<uint32_t>(RefillStart);
    fillNeed = Dict;

    InsertString();
    if (matchLen > lookahead) matchLen = lookahead;
    return true;
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::AdvanceWindow() {
    switch (PopTag()) {
    case FreshEntry:
        ++curPos;
        --lookahead;
        if (curPos != ShiftPos) break;
        std::memmove(window, window + Dict, ShiftLength);
        // The part of the current block kept back at the last refill goes in first.
        CopyBytes(window + RefillStart, blockData + heldOffset, heldLength);
        lookahead += static_cast<int32_t>(heldLength);
        fillNeed -= static_cast<int32_t>(heldLength);
        fillIndex = static_cast<uint32_t>(RefillStart) + heldLength;
        heldOffset = heldLength = 0;
        // curPos stays at ShiftPos until the caller has handed over the next block.
        if (inputEnded == 0) return Suspend(kAdvanceAwaitBlock);
        fillNeed = Dict;
        curPos = Dict;
        break;
    case kAdvanceAwaitBlock:
        if (!TakeRefillBlock()) return Suspend(kAdvanceAwaitBlock);
        break;
    }
    RemoveOldString();
    InsertString();
    return Done;
}

bool LZHCoderFrozen::TakeRefillBlock() {
    if (blockSize > fillNeed) {
        CopyBytes(window + fillIndex, blockData, static_cast<size_t>(fillNeed));
        lookahead += fillNeed;
        heldOffset = static_cast<uint32_t>(fillNeed);
        heldLength = static_cast<uint32_t>(blockSize - fillNeed);
    } else {
        CopyBytes(window + fillIndex, blockData, static_cast<size_t>(blockSize));
        lookahead += static_cast<int32_t>(blockSize);
        heldOffset = heldLength = 0;
        if (inputEnded == 0) {
            fillIndex += static_cast<uint32_t>(blockSize);
            fillNeed -= static_cast<int32_t>(blockSize);
            return false;
        }
    }
    fillNeed = Dict;
    curPos = Dict;
    return true;
}

CoderResult LZHCoderFrozen::CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    // The bit output stores up to a whole chunk straight into out and reports through produced.
    if (out == nullptr || produced == nullptr || outSize < OutputChunkSize) {
        return ResultInvalidArgument;
    }
    // No arrays: InitCompress failed, or the run was closed with FinalCompress.
    if (window == nullptr) return ResultNotReady;
    if (!Succeeded(status)) return status;
    // The stream is complete: nothing more is written, however often the host calls again.
    if (encodeFinished) {
        *produced = 0;
        return ResultInputConsumed;
    }

    outBuffer = out;
    outCount = produced;
    *produced = 0;

    const int32_t tag = PopTag();
    if (tag == 0 && firstFillPending != 0 && !FirstFill()) {
        ReleaseBlock();
        return ResultInputConsumed;
    }
    const CoderResult result = RunCompressLoop(tag);
    if (result == ResultInputConsumed) ReleaseBlock();
    return EndBufferCall(result);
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
            if (lookahead <= 0) {
                step = kCompressFinish;
                break;
            }
            prevMatchLen = matchLen;
            prevMatchPos = matchPos;
            step = kCompressAdvance;
            [[fallthrough]];
        case kCompressAdvance:
            if (const RoutineResult r = AdvanceWindow(); r != Done) return stop(r, ResultInputConsumed);
            if (matchLen > lookahead) matchLen = lookahead;
            // Lazy matching: the previous position's match is used only if it is long enough
            // and the match here is not longer; equal lengths keep the earlier match.
            step = matchLen > prevMatchLen || prevMatchLen < MatchThreshold ? kCompressLiteral : kCompressMatch;
            break;

        case kCompressLiteral:
            if (const RoutineResult r = BufferItem(window[curPos - 1], 0); r != Done) return stop(r, ResultOk);
            step = kCompressNextPosition;
            break;

        case kCompressMatch: {
            // Symbol 256.. for lengths 3..; the position value is the distance minus 1. The
            // mask keeps it right across a window shift between finding the match and emitting
            // it.
            const auto symbol = static_cast<uint16_t>(prevMatchLen + MatchSymbolOffset);
            const auto position = static_cast<uint16_t>((curPos - prevMatchPos - 2) & (Dict - 1));
            if (const RoutineResult r = BufferItem(symbol, position); r != Done) return stop(r, ResultOk);
            // Step over the rest of the match; curPos ends on the first byte after it.
            --prevMatchLen;
            step = kCompressSkipNext;
            break;
        }

        case kCompressSkipNext:
            if (prevMatchLen <= 0) {
                if (matchLen > lookahead) matchLen = lookahead;
                step = kCompressNextPosition;
                break;
            }
            step = kCompressSkip;
            [[fallthrough]];
        case kCompressSkip:
            if (const RoutineResult r = AdvanceWindow(); r != Done) return stop(r, ResultInputConsumed);
            --prevMatchLen;
            step = kCompressSkipNext;
            break;

        case kCompressFinish:
            if (const RoutineResult r = FinishEncoding(); r != Done) return stop(r, ResultOk);
            *outCount = chunkPos;
            encodeFinished = true;
            return ResultInputConsumed;

        default:
            // Only tags of this routine are ever popped here; anything else starts afresh.
            step = kCompressNextPosition;
            break;
        }
    }
}
