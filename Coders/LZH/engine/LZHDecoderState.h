// The decompressor's state between two buffer calls: the method's parameters, the bit input
// over the engine's copy of the input, the tables of the block being decoded and the progress
// of the output ring. Plain data; the engine's routines give it meaning (LZHCoderFrozen.h lists
// them).
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/DecodeEntry.h"

struct LZHDecoderState {
    // Bits of look-ahead in nextBits: the longest code, so that one look-up sees all of it.
    static constexpr int LookaheadBits = 16;

    // Parameters (from the method)
    uint8_t decodeDictBits = 0;
    uint8_t decodePositionCodes = 0;
    uint8_t decodePositionWidth = 0;
    int32_t windowSize = 0;

    // Input
    uint32_t lastBlockHandedOver = 0;  // a short block came: no block follows it
    uint32_t firstBlockUnopened = 0;   // the bit input has not opened the first block yet
    uint8_t* inputCopy = nullptr;
    uint16_t nextBits = 0;
    uint8_t pendingByte = 0;
    uint8_t pendingBits = 0;
    int64_t inputPos = 0;
    int64_t inputAvail = 0;
    bool awaitingBlock = false;  // input was asked for and no block has been handed over since
    uint64_t phantomBytes = 0;   // zero bytes FetchByte made up after the end of the input
    // True when bits beyond the end of the input have been consumed (not merely looked ahead at).
    bool ConsumedPastInput() const { return phantomBytes * 8 > static_cast<uint64_t>(LookaheadBits + pendingBits); }

    // Tables of the current block
    uint16_t* readSymbolLen = nullptr;         // MaxSymbolLengths
    uint16_t* readAuxLen = nullptr;            // MaxAuxLengths
    LZHDecode::Entry* symbolLookup = nullptr;  // SymbolLookupSize
    LZHDecode::Entry* auxLookup = nullptr;     // AuxLookupSize
    uint16_t* treeLeft = nullptr;              // TreeNodeLimit
    uint16_t* treeRight = nullptr;             // TreeNodeLimit
    uint16_t itemsLeft = 0;

    // Output
    uint8_t* outputBuffer = nullptr;
    int32_t outputPos = 0;
    int32_t copyFrom = 0;
    int32_t copyLeft = 0;
    uint64_t producedTotal = 0;
    uint64_t expectedSize = 0;
    uint32_t blocksEnded = 0;
    bool decodeFinished = false;  // the end of the stream has been reported to the host
};
