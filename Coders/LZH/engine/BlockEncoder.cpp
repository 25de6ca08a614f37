// Block encoder: items are buffered compactly with their frequencies; a full buffer (and the
// end of input) is written as one block with Huffman codes fitted to exactly its items. Every
// writer can stop whenever the output chunk fills and go on at the same bit in the next call.
//
// Every writer is a switch on its resume tag: a fresh entry starts at the top, a resumed one at
// the case label of its tag. The writers that loop are small state machines: `step` holds the
// point to run next, the resume tags are the steps at which a write may suspend, and the
// remaining steps (numbered after the tags) are never pushed.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

#include <algorithm>

#include "Coders/LZH/format/AuxLengths.h"
#include "Coders/LZH/format/LengthRuns.h"

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

constexpr uint8_t FirstItemFlag = 0x80;  // flag bit of the first item of a group
constexpr int GroupSize = 8;
constexpr int FlushBits = 7;             // completes the last byte with zero bits

}  // namespace

// ------------------------------------------------------------------------------ BufferItem

// Resume point of BufferItem: writing the full buffer as a block.
enum : int32_t { kBufferItemWriteBlock = 1 };

// Records one item (literal 0..255 with position 0, or match symbol 256..509 with its position)
// and counts its frequencies. An item that needs a new flag byte when the buffer is past the
// threshold first writes the buffered block, then starts the next block.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::BufferItem(uint16_t symbol, uint16_t position) {
    auto saved = [&] { return std::tie(position, symbol); };
    // A new group of eight items starts with its flag byte.
    auto openGroup = [&] {
        encoder.flagPos = encoder.itemPos;
        encoder.itemBuffer[encoder.itemPos++] = 0;
    };

    const int32_t tag = PopTag();
    if (tag != FreshEntry) RestoreValues(saved());
    switch (tag) {
    case FreshEntry:
        if (itemObserver != nullptr) itemObserver(itemObserverContext, symbol, position);
        encoder.flagMask = static_cast<uint16_t>(encoder.flagMask >> 1);
        if (encoder.flagMask != 0) break;  // the item joins the current group
        encoder.flagMask = FirstItemFlag;
        if (encoder.itemPos < BlockFlushThreshold) {
            openGroup();
            break;
        }
        [[fallthrough]];
    case kBufferItemWriteBlock:
        if (const RoutineResult r = WriteBlock(); r != Done) return StopAt(kBufferItemWriteBlock, r, saved());
        encoder.itemPos = 0;
        openGroup();
        break;
    }

    StoreItem(symbol, position);
    return Done;
}

// BufferItem's common case, for the compression loop: an item that joins the current group,
// with no observer to tell. False: nothing is done, and BufferItem takes the item.
bool LZHCoderFrozen::BufferItemInGroup(uint16_t symbol, uint16_t position) {
    const auto mask = static_cast<uint16_t>(encoder.flagMask >> 1);
    if (mask == 0 || itemObserver != nullptr) return false;
    encoder.flagMask = mask;
    StoreItem(symbol, position);
    return true;
}

// The item goes into the item buffer at itemPos, its group's flag (flagMask) set for a match,
// and into the frequencies.
inline void LZHCoderFrozen::StoreItem(uint16_t symbol, uint16_t position) {
    ++encoder.symbolFreq[symbol];
    // The buffer is written last, through locals: its byte stores could otherwise be taken to
    // change the encoder's fields.
    uint8_t* const items = encoder.itemBuffer;
    const uint32_t at = encoder.itemPos;
    items[at] = static_cast<uint8_t>(symbol);
    if (symbol < FirstMatchSymbol) {
        encoder.itemPos = static_cast<uint16_t>(at + 1);
        return;
    }
    ++encoder.positionFreq[PositionCode(position)];
    encoder.itemPos = static_cast<uint16_t>(at + 3);
    const uint32_t flagAt = encoder.flagPos;
    const auto mask = static_cast<uint8_t>(encoder.flagMask);
    items[at + 1] = static_cast<uint8_t>(position >> 8);
    items[at + 2] = static_cast<uint8_t>(position);
    items[flagAt] = static_cast<uint8_t>(items[flagAt] | mask);
}

// ------------------------------------------------------------------------------ WriteBlock

// Resume points of WriteBlock, in stream order, then its internal steps.
enum : int32_t {
    kBlockItemCount = 1,             // 16-bit item count
    kBlockLengthCodeTable = 2,       // WriteAuxLengths of the length code
    kBlockSingleLengthCount = 3,     // one length-code symbol: count 0
    kBlockSingleLengthValue = 4,     // one length-code symbol: the symbol
    kBlockSymbolLengths = 5,         // WriteSymbolLengths
    kBlockSingleSymbolAuxCount = 6,  // one symbol: length-code count 0
    kBlockSingleSymbolAuxValue = 7,  // one symbol: length-code value 0
    kBlockSingleSymbolCount = 8,     // one symbol: symbol count 0
    kBlockSingleSymbolValue = 9,     // one symbol: the symbol
    kBlockPositionCodeTable = 10,    // WriteAuxLengths of the position code
    kBlockSinglePositionCount = 11,  // one position code: count 0
    kBlockSinglePositionValue = 12,  // one position code: the code
    kBlockMatchSymbol = 13,          // EmitSymbol of a match
    kBlockMatchPosition = 14,        // EmitPosition of a match
    kBlockLiteralSymbol = 15,        // EmitSymbol of a literal
    kBlockBuildSymbolCode,           // internal steps, never pushed
    kBlockBuildPositionCode,
    kBlockNextItem,
};

// Writes the buffered items as one block: item count, the three tables, then the items.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::WriteBlock() {
    int32_t step = PopTag();
    if (step == FreshEntry) step = kBlockBuildSymbolCode;
    // The write of this step did not complete: the block goes on here.
    auto stop = [&](RoutineResult callee) { return StopAt(step, callee); };

    for (;;) {
        switch (step) {
        case kBlockBuildSymbolCode:
            encoder.codeRoot = static_cast<uint16_t>(
                BuildHuffmanCode(SymbolCount, encoder.symbolFreq, encoder.symbolLen, encoder.symbolCode));
            // The root's weight, the count of the only symbol, or 0: the block's item count.
            encoder.blockItemCount = encoder.symbolFreq[encoder.codeRoot];
            step = kBlockItemCount;
            break;

        case kBlockItemCount:
            if (const RoutineResult r = WriteBits(ItemCountWidth, encoder.blockItemCount); r != Done) {
                return stop(r);
            }
            if (encoder.codeRoot >= SymbolCount) {
                CountLengthCodeFrequencies();
                encoder.codeRoot = static_cast<uint16_t>(
                    BuildHuffmanCode(LengthCodeCount, encoder.lengthCodeFreq, encoder.auxLen, encoder.auxCode));
                step = encoder.codeRoot >= LengthCodeCount ? kBlockLengthCodeTable : kBlockSingleLengthCount;
            } else {
                step = kBlockSingleSymbolAuxCount;
            }
            break;

        case kBlockLengthCodeTable:
            if (const RoutineResult r = WriteAuxLengths(LengthCodeCount, LengthCountWidth, LengthCodeSpecialIndex); r != Done) {
                return stop(r);
            }
            step = kBlockSymbolLengths;
            break;

        case kBlockSingleLengthCount:
            if (const RoutineResult r = WriteBits(LengthCountWidth, 0); r != Done) return stop(r);
            step = kBlockSingleLengthValue;
            break;

        case kBlockSingleLengthValue:
            if (const RoutineResult r = WriteBits(LengthCountWidth, encoder.codeRoot); r != Done) {
                return stop(r);
            }
            step = kBlockSymbolLengths;
            break;

        case kBlockSymbolLengths:
            if (const RoutineResult r = WriteSymbolLengths(); r != Done) return stop(r);
            step = kBlockBuildPositionCode;
            break;

        case kBlockSingleSymbolAuxCount:
            if (const RoutineResult r = WriteBits(LengthCountWidth, 0); r != Done) return stop(r);
            step = kBlockSingleSymbolAuxValue;
            break;

        case kBlockSingleSymbolAuxValue:
            if (const RoutineResult r = WriteBits(LengthCountWidth, 0); r != Done) return stop(r);
            step = kBlockSingleSymbolCount;
            break;

        case kBlockSingleSymbolCount:
            if (const RoutineResult r = WriteBits(SymbolCountWidth, 0); r != Done) return stop(r);
            step = kBlockSingleSymbolValue;
            break;

        case kBlockSingleSymbolValue:
            if (const RoutineResult r = WriteBits(SymbolCountWidth, encoder.codeRoot); r != Done) {
                return stop(r);
            }
            step = kBlockBuildPositionCode;
            break;

        case kBlockBuildPositionCode:
            // Overwrites the length code, which is no longer needed.
            encoder.codeRoot = static_cast<uint16_t>(
                BuildHuffmanCode(encoder.encodePositionCodes, encoder.positionFreq, encoder.auxLen, encoder.auxCode));
            step = encoder.codeRoot >= encoder.encodePositionCodes ? kBlockPositionCodeTable : kBlockSinglePositionCount;
            break;

        case kBlockPositionCodeTable:
            if (const RoutineResult r =
                    WriteAuxLengths(encoder.encodePositionCodes, encoder.encodePositionWidth, NoSpecialIndex);
                r != Done) {
                return stop(r);
            }
            encoder.itemReadPos = encoder.itemFlags = encoder.itemIndex = 0;
            step = kBlockNextItem;
            break;

        case kBlockSinglePositionCount:
            if (const RoutineResult r = WriteBits(encoder.encodePositionWidth, 0); r != Done) return stop(r);
            step = kBlockSinglePositionValue;
            break;

        case kBlockSinglePositionValue:
            if (const RoutineResult r = WriteBits(encoder.encodePositionWidth, encoder.codeRoot); r != Done) {
                return stop(r);
            }
            encoder.itemReadPos = encoder.itemFlags = encoder.itemIndex = 0;
            step = kBlockNextItem;
            break;

        case kBlockNextItem:
            WriteItemsFast();
            if (encoder.itemIndex >= encoder.blockItemCount) {
                std::fill_n(encoder.symbolFreq, SymbolCount, uint16_t{0});
                std::fill_n(encoder.positionFreq, encoder.encodePositionCodes, uint16_t{0});
                return Done;
            }
            if (encoder.itemIndex % GroupSize == 0) {
                encoder.itemFlags = encoder.itemBuffer[encoder.itemReadPos++];
            } else {
                encoder.itemFlags = static_cast<uint16_t>(encoder.itemFlags << 1);
            }
            step = (encoder.itemFlags & FirstItemFlag) != 0 ? kBlockMatchSymbol : kBlockLiteralSymbol;
            break;

        case kBlockMatchSymbol: {
            const auto symbol = static_cast<uint16_t>(encoder.itemBuffer[encoder.itemReadPos] + FirstMatchSymbol);
            if (const RoutineResult r = EmitSymbol(symbol); r != Done) return stop(r);
            ++encoder.itemReadPos;
            const uint8_t* const at = encoder.itemBuffer + encoder.itemReadPos;
            encoder.itemPosition = static_cast<uint16_t>(at[0] << 8 | at[1]);
            encoder.itemReadPos = static_cast<uint16_t>(encoder.itemReadPos + 2);
            step = kBlockMatchPosition;
            break;
        }

        case kBlockMatchPosition:
            if (const RoutineResult r = EmitPosition(encoder.itemPosition); r != Done) return stop(r);
            ++encoder.itemIndex;
            step = kBlockNextItem;
            break;

        case kBlockLiteralSymbol:
            if (const RoutineResult r = EmitSymbol(encoder.itemBuffer[encoder.itemReadPos]); r != Done) {
                return stop(r);
            }
            ++encoder.itemReadPos;
            ++encoder.itemIndex;
            step = kBlockNextItem;
            break;

        default:
            // Only tags of this routine are ever popped here.
            return Done;
        }
    }
}

// The items of the block while the output chunk has room for a whole item short of its last
// byte (a byte stored there completes the chunk and suspends the compressor): the bits go
// through a local accumulator, with no resume points. The bits and the item progress are
// those the resumable steps would leave; they take over near the chunk's end.
void LZHCoderFrozen::WriteItemsFast() {
    // An item: a symbol code and a position code of up to MaxCodeLength bits each and up to
    // 15 extra bits, with at most 7 bits pending before it: fewer than 8 complete bytes.
    constexpr uint32_t ItemBytesBound = 8;
    constexpr uint32_t LastChunkIndex = OutputChunkSize - 1;
    uint32_t chunkPos = encoder.chunkPos;
    if (chunkPos + ItemBytesBound > LastChunkIndex || encoder.itemIndex >= encoder.blockItemCount) return;

    uint8_t* const out = encoder.outBuffer;
    const uint8_t* const items = encoder.itemBuffer;
    // The pending bits of the partial byte, in the low `count` bits of acc.
    int count = 8 - encoder.bitsFree;
    uint64_t acc = static_cast<uint64_t>(encoder.bitBuffer >> encoder.bitsFree);
    auto put = [&](int n, uint64_t value) {
        acc = (acc << n) | value;
        count += n;
        while (count >= 8) {
            count -= 8;
            out[chunkPos++] = static_cast<uint8_t>(acc >> count);
        }
    };

    uint32_t readPos = encoder.itemReadPos;
    uint32_t flags = encoder.itemFlags;
    uint32_t index = encoder.itemIndex;
    const uint32_t itemCount = encoder.blockItemCount;
    do {
        if (index % GroupSize == 0) {
            flags = items[readPos++];
        } else {
            flags <<= 1;
        }
        if ((flags & FirstItemFlag) != 0) {
            // The symbol code, the position's code and its extra bits go in as one value.
            const int symbol = items[readPos] + FirstMatchSymbol;
            const auto position = static_cast<uint16_t>(items[readPos + 1] << 8 | items[readPos + 2]);
            readPos += 3;
            const int bits = PositionCode(position);
            const int extraBits = PositionExtraBits(static_cast<uint32_t>(bits));
            const int codeBits = encoder.auxLen[bits];
            const uint64_t value = (static_cast<uint64_t>(encoder.symbolCode[symbol]) << (codeBits + extraBits)) |
                                   (static_cast<uint64_t>(encoder.auxCode[bits]) << extraBits) |
                                   (position & ((1u << extraBits) - 1));
            put(encoder.symbolLen[symbol] + codeBits + extraBits, value);
        } else {
            const int symbol = items[readPos++];
            put(encoder.symbolLen[symbol], encoder.symbolCode[symbol]);
        }
        ++index;
    } while (index < itemCount && chunkPos + ItemBytesBound <= LastChunkIndex);

    encoder.itemReadPos = static_cast<uint16_t>(readPos);
    encoder.itemFlags = static_cast<uint16_t>(flags);
    encoder.itemIndex = static_cast<uint16_t>(index);
    encoder.chunkPos = chunkPos;
    encoder.bitsFree = static_cast<uint8_t>(8 - count);
    encoder.bitBuffer = static_cast<uint8_t>((acc & ((1u << count) - 1)) << (8 - count));
}

// ------------------------------------------------------------------------------ length code

// Counts how often the symbol-length table will use each length-code symbol; WriteSymbolLengths
// writes the same code words (LengthRuns.h), so every symbol that is written has a code.
void LZHCoderFrozen::CountLengthCodeFrequencies() {
    std::fill_n(encoder.lengthCodeFreq, LengthCodeCount, uint16_t{0});
    ForEachLengthCode(encoder.symbolLen, TrimmedCount(encoder.symbolLen, SymbolCount),
                      [&](int symbol, int, uint32_t) { ++encoder.lengthCodeFreq[symbol]; });
}

// ------------------------------------------------------------------------------ WriteSymbolLengths

// Resume points of WriteSymbolLengths, then its internal step.
enum : int32_t {
    kSymbolLengthsCount = 1,         // 9-bit count
    kSymbolLengthsZero = 2,          // symbol 0 of a run of 1 or 2 zeros (lenValue counts them)
    kSymbolLengthsShortRun = 3,      // run of 3..18: symbol 1
    kSymbolLengthsShortRunSize = 4,  // run of 3..18: 4-bit run - 3
    kSymbolLengthsRun19Zero = 5,     // run of 19: symbol 0
    kSymbolLengthsRun19Run = 6,      // run of 19: symbol 1
    kSymbolLengthsRun19Size = 7,     // run of 19: 4-bit 15
    kSymbolLengthsLongRun = 8,       // run of 20 or more: symbol 2
    kSymbolLengthsLongRunSize = 9,   // run of 20 or more: 9-bit run - 20
    kSymbolLengthsLength = 10,       // a non-zero length L: symbol L + 2
    kSymbolLengthsNext,              // internal step, never pushed
};

// Writes the symbol code's lengths with the length code; trailing zero lengths are dropped.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::WriteSymbolLengths() {
    int32_t step = PopTag();
    if (step == FreshEntry) {
        encoder.lenCount = static_cast<int16_t>(TrimmedCount(encoder.symbolLen, SymbolCount));
        step = kSymbolLengthsCount;
    }

    auto stop = [&](RoutineResult callee) { return StopAt(step, callee); };
    auto writeLengthCode = [&](int symbol) { return WriteBits(encoder.auxLen[symbol], encoder.auxCode[symbol]); };
    // The count after the run symbol of the current zero run.
    auto writeRunCount = [&] {
        const LengthRun run = ZeroRunCode(encoder.zeroRun);
        return WriteBits(run.extraWidth, static_cast<uint16_t>(run.extraValue));
    };

    for (;;) {
        switch (step) {
        case kSymbolLengthsCount:
            if (const RoutineResult r = WriteBits(SymbolCountWidth, static_cast<uint16_t>(encoder.lenCount)); r != Done) {
                return stop(r);
            }
            encoder.lenIndex = 0;
            step = kSymbolLengthsNext;
            break;

        case kSymbolLengthsNext:
            if (encoder.lenIndex >= encoder.lenCount) return Done;
            encoder.lenValue = encoder.symbolLen[encoder.lenIndex];
            if (encoder.lenValue != 0) {
                ++encoder.lenIndex;
                step = kSymbolLengthsLength;
                break;
            }
            encoder.zeroRun = static_cast<int16_t>(ZeroRunAt(encoder.symbolLen, encoder.lenIndex, encoder.lenCount));
            encoder.lenIndex = static_cast<int16_t>(encoder.lenIndex + encoder.zeroRun);
            if (const LengthRun run = ZeroRunCode(encoder.zeroRun); run.symbol == NoRunSymbol) {
                encoder.lenValue = 0;
                step = kSymbolLengthsZero;
            } else if (run.symbol == LongZeroRunSymbol) {
                step = kSymbolLengthsLongRun;
            } else {
                step = run.singleZeros == 0 ? kSymbolLengthsShortRun : kSymbolLengthsRun19Zero;
            }
            break;

        case kSymbolLengthsZero:
            // lenValue counts the code words of the run written so far.
            if (encoder.lenValue >= ZeroRunCode(encoder.zeroRun).singleZeros) {
                step = kSymbolLengthsNext;
                break;
            }
            if (const RoutineResult r = writeLengthCode(ZeroLengthSymbol); r != Done) return stop(r);
            ++encoder.lenValue;
            break;

        case kSymbolLengthsShortRun:
            if (const RoutineResult r = writeLengthCode(ShortZeroRunSymbol); r != Done) return stop(r);
            step = kSymbolLengthsShortRunSize;
            break;

        case kSymbolLengthsShortRunSize:
        case kSymbolLengthsRun19Size:
        case kSymbolLengthsLongRunSize:
            if (const RoutineResult r = writeRunCount(); r != Done) return stop(r);
            step = kSymbolLengthsNext;
            break;

        case kSymbolLengthsRun19Zero:
            if (const RoutineResult r = writeLengthCode(ZeroLengthSymbol); r != Done) return stop(r);
            step = kSymbolLengthsRun19Run;
            break;

        case kSymbolLengthsRun19Run:
            if (const RoutineResult r = writeLengthCode(ShortZeroRunSymbol); r != Done) return stop(r);
            step = kSymbolLengthsRun19Size;
            break;

        case kSymbolLengthsLongRun:
            if (const RoutineResult r = writeLengthCode(LongZeroRunSymbol); r != Done) return stop(r);
            step = kSymbolLengthsLongRunSize;
            break;

        case kSymbolLengthsLength:
            if (const RoutineResult r = writeLengthCode(LengthSymbol(encoder.lenValue)); r != Done) {
                return stop(r);
            }
            step = kSymbolLengthsNext;
            break;

        default:
            return Done;
        }
    }
}

// ------------------------------------------------------------------------------ WriteAuxLengths

// Resume points of WriteAuxLengths, then its internal steps.
enum : int32_t {
    kAuxLengthsCount = 1,      // count field
    kAuxLengthsShort = 2,      // a 3-bit length
    kAuxLengthsLong = 3,       // a long length in unary form
    kAuxLengthsZeroSkip = 4,   // the 2-bit zero skip after the special index
    kAuxLengthsNext,           // internal steps, never pushed
    kAuxLengthsAfterLength,
};

// Writes the lengths auxLen[0..n-1] of a length or position code (trailing zeros dropped) with
// a countWidth-bit count; after the length at index special - 1 a 2-bit field skips up to
// three zero lengths (special is NoSpecialIndex for the position code).
LZHCoderFrozen::RoutineResult LZHCoderFrozen::WriteAuxLengths(int n, int countWidth, int special) {
    auto saved = [&] { return std::tie(special, countWidth, n); };
    int32_t step = PopTag();
    if (step != FreshEntry) {
        RestoreValues(saved());
    } else {
        n = TrimmedCount(encoder.auxLen, n);
        step = kAuxLengthsCount;
    }
    auto stop = [&](RoutineResult callee) { return StopAt(step, callee, saved()); };

    for (;;) {
        switch (step) {
        case kAuxLengthsCount:
            if (const RoutineResult r = WriteBits(countWidth, static_cast<uint16_t>(n)); r != Done) {
                return stop(r);
            }
            encoder.auxIndex = 0;
            step = kAuxLengthsNext;
            break;

        case kAuxLengthsNext:
            if (encoder.auxIndex >= n) return Done;
            encoder.auxValue = encoder.auxLen[encoder.auxIndex++];
            step = encoder.auxValue <= LongestShortAuxLength ? kAuxLengthsShort : kAuxLengthsLong;
            break;

        case kAuxLengthsShort:
        case kAuxLengthsLong: {
            const AuxLengthField field = AuxLengthCode(encoder.auxValue);
            if (const RoutineResult r = WriteBits(field.width, static_cast<uint16_t>(field.value)); r != Done) {
                return stop(r);
            }
            step = kAuxLengthsAfterLength;
            break;
        }

        case kAuxLengthsAfterLength:
            if (encoder.auxIndex != special) {
                step = kAuxLengthsNext;
                break;
            }
            encoder.auxIndex = static_cast<int16_t>(encoder.auxIndex + ZeroSkipAt(encoder.auxLen, special));
            step = kAuxLengthsZeroSkip;
            break;

        case kAuxLengthsZeroSkip: {
            const auto skipped = static_cast<uint16_t>((encoder.auxIndex - special) & MaxZeroSkip);
            if (const RoutineResult r = WriteBits(ZeroSkipWidth, skipped); r != Done) return stop(r);
            step = kAuxLengthsNext;
            break;
        }

        default:
            return Done;
        }
    }
}

// ------------------------------------------------------------------------------ items

// Resume point of EmitSymbol: the symbol's code.
enum : int32_t { kEmitSymbolCode = 1 };

LZHCoderFrozen::RoutineResult LZHCoderFrozen::EmitSymbol(uint16_t symbol) {
    switch (PopTag()) {
    case FreshEntry:
    case kEmitSymbolCode:  // WriteBits goes on by itself
        if (const RoutineResult r = WriteBits(encoder.symbolLen[symbol], encoder.symbolCode[symbol]); r != Done) {
            return StopAt(kEmitSymbolCode, r);
        }
        break;
    }
    return Done;
}

// Resume points of EmitPosition: the code of the bit length, then the extra bits.
enum : int32_t { kEmitPositionCode = 1, kEmitPositionExtraBits = 2 };

// Writes a match position as the code of its bit length b and, for b >= 2, the b - 1 bits
// below its leading 1.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::EmitPosition(uint16_t p) {
    auto saved = [&] { return std::tie(p); };
    const int32_t tag = PopTag();
    if (tag != FreshEntry) RestoreValues(saved());
    switch (tag) {
    case FreshEntry:
        encoder.posBits = static_cast<uint16_t>(PositionCode(p));
        [[fallthrough]];
    case kEmitPositionCode:
        if (const RoutineResult r = WriteBits(encoder.auxLen[encoder.posBits], encoder.auxCode[encoder.posBits]); r != Done) {
            return StopAt(kEmitPositionCode, r, saved());
        }
        [[fallthrough]];
    case kEmitPositionExtraBits:
        if (const int extraBits = PositionExtraBits(encoder.posBits); extraBits != 0) {
            const auto extra = static_cast<uint16_t>(p & ((1u << extraBits) - 1));
            if (const RoutineResult r = WriteBits(extraBits, extra); r != Done) {
                return StopAt(kEmitPositionExtraBits, r, saved());
            }
        }
        break;
    }
    return Done;
}

// ------------------------------------------------------------------------------ FinishEncoding

// Resume points of FinishEncoding: the last block, then the final zero bits.
enum : int32_t { kFinishLastBlock = 1, kFinishFlush = 2 };

// Writes the items still buffered as the last block (an empty block if there are none) and
// completes the last byte with zero bits.
LZHCoderFrozen::RoutineResult LZHCoderFrozen::FinishEncoding() {
    switch (PopTag()) {
    case FreshEntry:
    case kFinishLastBlock:
        if (const RoutineResult r = WriteBlock(); r != Done) return StopAt(kFinishLastBlock, r);
        [[fallthrough]];
    case kFinishFlush:
        if (const RoutineResult r = WriteBits(FlushBits, 0); r != Done) return StopAt(kFinishFlush, r);
        break;
    }
    return Done;
}
