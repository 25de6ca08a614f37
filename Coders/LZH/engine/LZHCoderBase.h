// The abstract codec engine: nine run operations and the two continuation stacks through which
// every resumable routine records where it stopped.
#pragma once

#include <cstdint>
#include <tuple>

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

    // How a resumable routine ended. Done is 0, so that a result reads as "non-zero: the
    // routine stopped" too.
    enum RoutineResult : int32_t {
        Done = 0,       // it completed and left the stacks as its caller left them
        Suspended = 1,  // it stopped for input or output room; its tag and values are recorded
        Failed = 2,     // it found the run cannot go on; status says why, nothing is recorded
    };

protected:
    // The tag PopTag gives on an empty stack: no resume point, the routine starts afresh.
    static constexpr int32_t FreshEntry = 0;

    void PushTag(int32_t tag) { tagStack.Push(tag); }
    int32_t PopTag() { return tagStack.Pop(); }
    void PushValue(int32_t value) { valueStack.Push(value); }
    int32_t PopValue() { return valueStack.Pop(); }
    void EmptyStacks() {
        tagStack.Clear();
        valueStack.Clear();
    }
    bool StacksOverflowed() const { return tagStack.Overflowed() || valueStack.Overflowed(); }

    // The values a routine keeps across a suspension are named once, by a small lambda that
    // returns a std::tie of its locals in push order; SaveValues and RestoreValues take the same
    // tie, so the pops always meet the pushes in reverse order. (A lambda rather than a named
    // tie: the locals stay in registers on the paths that do not suspend.)
    template <typename... T>
    void SaveValues(const std::tuple<T&...>& values) {
        std::apply([&](auto&... v) { (PushValue(static_cast<int32_t>(v)), ...); }, values);
    }
    template <typename... T>
    void RestoreValues(const std::tuple<T&...>& values) {
        std::apply([&](auto&... v) { PopInto(v...); }, values);
    }

    // The routine stops by itself at resume point tag (with the values it needs to go on).
    RoutineResult Suspend(int32_t tag) {
        PushTag(tag);
        return Suspended;
    }
    template <typename... T>
    RoutineResult Suspend(int32_t tag, const std::tuple<T&...>& values) {
        SaveValues(values);
        return Suspend(tag);
    }

    // The routine stops at resume point tag because its callee did not complete: a suspended
    // callee is called again from here by the next buffer call; a failed one ends the run,
    // so nothing is recorded for it.
    RoutineResult StopAt(int32_t tag, RoutineResult callee) {
        return callee == Suspended ? Suspend(tag) : callee;
    }
    template <typename... T>
    RoutineResult StopAt(int32_t tag, RoutineResult callee, const std::tuple<T&...>& values) {
        return callee == Suspended ? Suspend(tag, values) : callee;
    }

private:
    // Pops the last value into the last variable first.
    void PopInto() {}
    template <typename First, typename... Rest>
    void PopInto(First& first, Rest&... rest) {
        PopInto(rest...);
        first = static_cast<First>(PopValue());
    }

    ContinuationStack tagStack;
    ContinuationStack valueStack;
};
