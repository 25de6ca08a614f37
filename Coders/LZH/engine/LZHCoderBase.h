// The abstract codec engine: nine run operations and the two continuation stacks through which
// every resumable routine records where it stopped.
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/ContinuationStack.h"
#include "Common/CoderTypes.h"

class LZHCoderBase {
public:
    LZHCoderBase() = default;
    LZHCoderBase(const LZHCoderBase&) = delete;
    LZHCoderBase& operator=(const LZHCoderBase&) = delete;
    virtual ~LZHCoderBase();

    virtual CoderResult InitCompress(CoderBufferInfo* info, int32_t option) = 0;
    virtual CoderResult InitUncompress(CoderBufferInfo* info, uint32_t method) = 0;
    virtual CoderResult PrepareCompressBuffer(const uint8_t* data, uint32_t length) = 0;
    virtual CoderResult FlushCompressBuffer() = 0;
    virtual CoderResult PrepareUncompressBuffer(const uint8_t* data, uint32_t length) = 0;
    virtual CoderResult CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) = 0;
    virtual CoderResult UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) = 0;
    virtual CoderResult FinalCompress() = 0;
    virtual CoderResult FinalUncompress() = 0;

    // Read-only views of the stacks for tests.
    const ContinuationStack& TagStack() const { return tagStack; }
    const ContinuationStack& ValueStack() const { return valueStack; }

protected:
    void PushTag(int32_t tag) { tagStack.Push(tag); }
    int32_t PopTag() { return tagStack.Pop(); }
    void PushValue(int32_t value) { valueStack.Push(value); }
    int32_t PopValue() { return valueStack.Pop(); }
    void EmptyStacks() {
        tagStack.Clear();
        valueStack.Clear();
    }
    bool StacksOverflowed() const { return tagStack.Overflowed() || valueStack.Overflowed(); }

private:
    ContinuationStack tagStack;
    ContinuationStack valueStack;
};
