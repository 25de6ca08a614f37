// Construction, reset, Init and Final of the engine, and ownership of its arrays.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

#include <cstring>
#include <new>

using namespace LZHFormat;
using namespace LZHEngine;

namespace {

template <typename T>
bool AllocateZeroed(T*& array, size_t count) {
    array = new (std::nothrow) T[count];
    if (array == nullptr) return false;
    std::memset(array, 0, count * sizeof(T));
    return true;
}

template <typename T>
void Release(T*& array) {
    delete[] array;
    array = nullptr;
}

void WriteBufferInfo(CoderBufferInfo* info, uint32_t inputBlock, uint32_t outputBuffer) {
    info->inputBlockSize = inputBlock;
    info->outputBufferSize = outputBuffer;
    info->inputBlockSize64Low = inputBlock;
    info->inputBlockSize64High = 0;
    info->outputSize64Low = outputBuffer;
    info->outputSize64High = 0;
}

}  // namespace

LZHCoderFrozen::LZHCoderFrozen() { ResetEngine(); }

LZHCoderFrozen::~LZHCoderFrozen() {
    FreeEncoderArrays();
    // A decompression run that was never closed still owns its arrays.
    FreeDecoderArrays();
}

void LZHCoderFrozen::ResetEngine() {
    // Every run gets a new engine, so there is nothing to release in practice; an engine that
    // is initialised again gives back the arrays of its earlier run rather than losing them.
    FreeEncoderArrays();
    FreeDecoderArrays();
    status = ResultOk;

    // The encoder's in-object arrays start zeroed; the rest of its state is set by
    // ResetDictionary and ResetEncoderState in InitCompress.
    encoder = LZHEncoderState{};
    encoder.DictBits = static_cast<uint8_t>(EncoderDictBits);
    encoder.encodePositionWidth = static_cast<uint8_t>(EncoderPositionWidth);
    encoder.DictSize = EncoderDictSize;
    encoder.encodePositionCodes = EncoderPositionCodes;
    encoder.firstFillPending = true;
    encoder.inputFlushed = false;
    encoder.fillIndex = static_cast<uint32_t>(EncoderDictSize);
    encoder.fillNeed = EncoderDictSize + MaxMatch;
    encoder.heldOffset = 0;
    encoder.heldLength = 0;

    // The decoder's arrays come with InitUncompress; its parameters from the method. The input
    // hand-off is left alone: ResetEncoderState clears it for the compressor, and the decoder
    // reads it only after the first PrepareUncompressBuffer.
    decoder = LZHDecoderState{};
    decoder.firstBlockUnopened = 1;
    decoder.lastBlockHandedOver = 0;

    EmptyStacks();
}

LZHCoderFrozen::RoutineResult LZHCoderFrozen::Fail(CoderResult failure) {
    status = failure;
    return Failed;
}

CoderResult LZHCoderFrozen::EndBufferCall(CoderResult result) {
    if (StacksOverflowed()) Fail(ResultCorruptData);
    return Succeeded(status) ? result : status;
}

bool LZHCoderFrozen::AllocateDecoderArrays() {
    FreeDecoderArrays();
    if (AllocateZeroed(decoder.inputCopy, InputCopySize) &&
        AllocateZeroed(decoder.readSymbolLen, MaxSymbolLengths) &&
        AllocateZeroed(decoder.readAuxLen, MaxAuxLengths) &&
        AllocateZeroed(decoder.auxLookup, AuxLookupSize) &&
        AllocateZeroed(decoder.treeLeft, TreeNodeLimit) &&
        AllocateZeroed(decoder.treeRight, TreeNodeLimit) &&
        AllocateZeroed(decoder.symbolLookup, SymbolLookupSize)) {
        return true;
    }
    FreeDecoderArrays();
    return false;
}

void LZHCoderFrozen::FreeDecoderArrays() {
    Release(decoder.inputCopy);
    Release(decoder.readSymbolLen);
    Release(decoder.readAuxLen);
    Release(decoder.auxLookup);
    Release(decoder.treeLeft);
    Release(decoder.treeRight);
    Release(decoder.symbolLookup);
}

bool LZHCoderFrozen::AllocateEncoderArrays() {
    FreeEncoderArrays();
    // The dictionary is one block; of its contents only the child counts need a start value
    // (ResetDictionary sets the rest), and the whole block is zeroed with them. The window and
    // the item buffer start zeroed too.
    encoder.dictionary = new (std::nothrow) LZHDictionary::DictionaryArrays();
    if (encoder.dictionary != nullptr &&
        AllocateZeroed(encoder.window, static_cast<size_t>(EncoderWindowSize)) &&
        AllocateZeroed(encoder.itemBuffer, ItemBufferSize)) {
        return true;
    }
    FreeEncoderArrays();
    return false;
}

void LZHCoderFrozen::FreeEncoderArrays() {
    delete encoder.dictionary;
    encoder.dictionary = nullptr;
    Release(encoder.window);
    Release(encoder.itemBuffer);
}

CoderResult LZHCoderFrozen::InitUncompress(CoderBufferInfo* info, uint32_t method) {
    if (info == nullptr) return ResultInvalidArgument;
    // The coder object passes only decodable methods; anything else is refused rather than
    // read as some other method.
    if (!IsDecodableMethod(method)) return ResultInvalidArgument;
    ResetEngine();
    const MethodFormat& format = FormatOf(method);
    decoder.decodeDictBits = format.dictBits;
    decoder.decodePositionWidth = format.positionCountWidth;
    decoder.windowSize = WindowSizeOf(method);
    decoder.decodePositionCodes = format.positionCodes;
    if (!AllocateDecoderArrays()) return ResultNoEngine;
    decoder.outputPos = 0;
    decoder.producedTotal = 0;
    // Decoding starts with the first block: a buffer call before it only asks for input, so
    // that the bit input never opens the empty block of a run that has not been given one.
    decoder.awaitingBlock = true;
    decoder.expectedSize = static_cast<uint64_t>(info->outputSize64Low) |
                   (static_cast<uint64_t>(info->outputSize64High) << 32);
    WriteBufferInfo(info, static_cast<uint32_t>(decoder.windowSize), DecoderOutputBufferSize);
    return ResultOk;
}

CoderResult LZHCoderFrozen::InitCompress(CoderBufferInfo* info, int32_t /*option*/) {
    if (info == nullptr) return ResultInvalidArgument;
    ResetEngine();
    if (!AllocateEncoderArrays()) return ResultNoEngine;
    ResetDictionary();
    ResetEncoderState();
    WriteBufferInfo(info, static_cast<uint32_t>(encoder.DictSize), OutputChunkSize);
    return ResultOk;
}

CoderResult LZHCoderFrozen::FinalUncompress() {
    FreeDecoderArrays();
    return ResultOk;
}

CoderResult LZHCoderFrozen::FinalCompress() {
    FreeEncoderArrays();
    return ResultOk;
}
