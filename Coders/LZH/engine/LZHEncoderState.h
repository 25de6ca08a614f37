// The compressor's state between two buffer calls: the bit output, the Huffman construction of
// the block being written, the block encoder's items and progress, and the window with its
// dictionary. Plain data; the engine's routines give it meaning (LZHCoderFrozen.h lists them).
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/DictionaryLayout.h"
#include "Coders/LZH/engine/EngineParameters.h"

struct LZHEncoderState {
    // Parameters (fixed)
    uint8_t DictBits = 0;
    int32_t DictSize = 0;
    int32_t encodePositionCodes = 0;
    uint8_t encodePositionWidth = 0;

    // Input: the first fill of the window is still going on; the host has said no block follows.
    bool firstFillPending = false;
    bool inputFlushed = false;

    // Bit output
    uint8_t bitBuffer = 0;
    uint8_t bitsFree = 8;
    uint32_t chunkPos = 0;
    uint8_t* outBuffer = nullptr;
    uint32_t* outCount = nullptr;

    // Huffman construction. The frequencies of a code's n symbols are followed by the weights of
    // its n - 1 internal nodes; the heap counts from 1; depths run from 0 to MaxCodeLength.
    uint16_t symbolFreq[2 * LZHFormat::SymbolCount] = {};
    uint16_t positionFreq[2 * LZHFormat::MaxPositionCodes] = {};
    uint16_t lengthCodeFreq[2 * LZHFormat::LengthCodeCount] = {};
    uint8_t symbolLen[LZHFormat::MaxSymbolLengths] = {};
    uint16_t symbolCode[LZHFormat::MaxSymbolLengths] = {};
    uint8_t auxLen[LZHFormat::MaxAuxLengths] = {};
    uint16_t auxCode[LZHFormat::MaxAuxLengths] = {};
    uint16_t leftChild[2 * LZHFormat::SymbolCount] = {};
    uint16_t rightChild[2 * LZHFormat::SymbolCount] = {};
    int32_t heap[LZHFormat::SymbolCount + 1] = {};
    int32_t heapSize = 0;
    int32_t leafLimit = 0;
    int16_t depth = 0;
    uint16_t depthCount[LZHFormat::MaxCodeLength + 2] = {};
    uint16_t* sortCursor = nullptr;
    const uint16_t* heapFreq = nullptr;  // frequencies of the build in progress (SiftDown)

    // Block encoder
    uint8_t* itemBuffer = nullptr;  // ItemBufferSize
    uint16_t itemPos = 0;
    uint16_t flagPos = 0;
    uint16_t flagMask = 0;
    uint16_t codeRoot = 0;
    uint16_t blockItemCount = 0;
    uint16_t itemReadPos = 0;
    uint16_t itemFlags = 0;
    uint16_t itemIndex = 0;
    uint16_t itemPosition = 0;
    int16_t lenCount = 0;
    int16_t lenIndex = 0;
    int16_t lenValue = 0;
    int16_t zeroRun = 0;
    int16_t auxIndex = 0;
    int16_t auxValue = 0;
    uint16_t posBits = 0;

    // Dictionary and window
    uint8_t* window = nullptr;  // EncoderWindowSize
    LZHDictionary::DictionaryArrays* dictionary = nullptr;  // nodes, leaves and chain heads
    uint16_t freeHead = 0;
    int32_t curPos = 0;
    int32_t matchLen = 0;
    int32_t matchPos = 0;
    int32_t prevMatchLen = 0;
    int32_t prevMatchPos = 0;
    int32_t lookahead = 0;
    uint32_t fillIndex = 0;
    int32_t fillNeed = 0;
    uint32_t heldOffset = 0;
    uint32_t heldLength = 0;
    bool encodeFinished = false;  // the complete stream has been reported to the host
};
