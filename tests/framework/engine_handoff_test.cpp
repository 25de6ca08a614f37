// What the coder object hands to its engines and what it keeps of them: the expected size
// from the host's record, a clean engine for every Init, none for a clone, and the engine's
// continuation stacks, which must never write past their storage.
#include <gtest/gtest.h>

#include <cstdint>

#include "Coders/LZH/LZHObject.h"
#include "Coders/LZH/engine/ContinuationStack.h"
#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "HeldHostFixture.h"
#include "tests/support/EngineProbe.h"

namespace {

class EngineHandoff : public HeldHostFixture {
protected:
    // The cast is not checked at run time: it holds only if the engine passed in really is an
    // LZHCoderFrozen.
    static LZHCoderFrozen* Frozen(LZHCoderBase* engine) { return static_cast<LZHCoderFrozen*>(engine); }
};

TEST_F(EngineHandoff, ExpectedSizeFromTheRecordReachesTheEngine) {
    const HostHandle options = hostRef().MakeOptionBag(5);
    {
        LZHObject coder;
        CoderBufferInfo record{};
        // The size is split into two 32-bit halves: 1 * 2^32 + 5 = 0x100000005. The high half is
        // non-zero so that losing it would show in the check below.
        record.outputSize64Low = 0x00000005;
        record.outputSize64High = 0x00000001;
        ASSERT_EQ(coder.OpenUncompressRun(options, &record), ResultOk);
        ASSERT_NE(coder.uncompressEngine, nullptr);
        LZHCoderFrozen* engine = Frozen(coder.uncompressEngine);
        EXPECT_EQ(LZHEngineProbe(*engine).Decoder().expectedSize, 0x100000005ull);
        EXPECT_EQ(LZHEngineProbe(*engine).Decoder().windowSize, 26624);
        // The record is input and output at once, so the expected size has to be read before this
        // field is overwritten. A caller reusing a record must set the size again.
        EXPECT_EQ(record.outputSize64Low, 327682u) << "the record itself is overwritten";
        EXPECT_EQ(coder.compressEngine, nullptr) << "the other direction is left alone";
    }
    // The coder's run was left open and held a reference on the bag; the scope above ends the
    // coder before the test gives up its own.
    hostRef().ReleaseHandle(options);
}

TEST_F(EngineHandoff, EveryInitStartsFromACleanEngine) {
    const HostHandle options = hostRef().MakeOptionBag(7);
    LZHObject coder;
    CoderBufferInfo record{};
    ASSERT_EQ(coder.OpenUncompressRun(options, &record), ResultOk);
    ASSERT_EQ(coder.OpenCompressRun(options, &record), ResultOk);

    // Leave both engines in the state of a failed, suspended run.
    for (LZHCoderBase* engine : {coder.uncompressEngine, coder.compressEngine}) {
        LZHEngineProbe(*Frozen(engine)).SetStatus(ResultCorruptData);
    }
    // Closing answers ResultOk although the engine's status was set to a failure: the earlier
    // status does not come back through Final.
    EXPECT_EQ(coder.CloseUncompressRun(), ResultOk);
    // The engine object outlives the closed run and can still be probed; its arrays are what Final
    // frees.
    EXPECT_EQ(LZHEngineProbe(*Frozen(coder.uncompressEngine)).Decoder().inputCopy, nullptr) << "Final releases the arrays";
    EXPECT_EQ(coder.CloseCompressRun(), ResultOk);
    EXPECT_EQ(LZHEngineProbe(*Frozen(coder.compressEngine)).Encoder().window, nullptr);

    // These Inits must clear the status planted above. If it survived, a new run would begin with
    // the failure of the previous one.
    ASSERT_EQ(coder.OpenUncompressRun(options, &record), ResultOk);
    ASSERT_EQ(coder.OpenCompressRun(options, &record), ResultOk);
    for (LZHCoderBase* engine : {coder.uncompressEngine, coder.compressEngine}) {
        EXPECT_EQ(Frozen(engine)->Status(), ResultOk);
        EXPECT_TRUE(engine->TagStack().Empty());
        EXPECT_TRUE(engine->ValueStack().Empty());
    }
    EXPECT_NE(LZHEngineProbe(*Frozen(coder.uncompressEngine)).Decoder().inputCopy, nullptr);
    EXPECT_NE(LZHEngineProbe(*Frozen(coder.compressEngine)).Encoder().window, nullptr);
    coder.CloseUncompressRun();
    coder.CloseCompressRun();
    hostRef().ReleaseHandle(options);
}

TEST_F(EngineHandoff, DestroyingAnObjectWithOpenRunsReleasesItsEngines) {
    // Leaks of the engines or their arrays show up in the sanitizer build.
    const HostHandle options = hostRef().MakeOptionBag(6);
    auto* coder = new LZHObject;
    CoderBufferInfo record{};
    ASSERT_EQ(coder->OpenUncompressRun(options, &record), ResultOk);
    ASSERT_EQ(coder->OpenCompressRun(options, &record), ResultOk);
    // A new object starts with count 0, so AddRef brings it to 1 and Release back to 0, which
    // deletes it. That is why it is allocated with new.
    coder->AddRef();
    EXPECT_EQ(coder->Release(), 0);
    // Each open run held one reference beside the test's own, so the count was 3 and must be back
    // at 1.
    EXPECT_EQ(hostRef().RefCount(options), 1);
    hostRef().ReleaseHandle(options);
}

TEST_F(EngineHandoff, CloneHasNoEnginesAndNoRuns) {
    const HostHandle options = hostRef().MakeOptionBag(6);
    LZHObject coder;
    CoderBufferInfo record{};
    ASSERT_EQ(coder.OpenUncompressRun(options, &record), ResultOk);
    ASSERT_EQ(coder.OpenCompressRun(options, &record), ResultOk);
    Common::Coder::InnerObject* made = nullptr;
    // Both runs are open on the source, so a copied engine pointer or flag would show in the
    // clone. Two objects owning one engine would free it twice.
    ASSERT_EQ(coder.Clone(&made), ResultOk);
    ASSERT_NE(made, nullptr);
    auto* clone = static_cast<LZHObject*>(made);
    EXPECT_EQ(clone->compressEngine, nullptr);
    EXPECT_EQ(clone->uncompressEngine, nullptr);
    EXPECT_EQ(clone->compressRunOpen, 0u);
    EXPECT_EQ(clone->uncompressRunOpen, 0u);
    EXPECT_EQ(clone->refCount, 0);
    EXPECT_EQ(clone->initialized, 0u) << "the caller initializes the clone";
    // The count is still 0 and no reference was taken, so the clone is deleted directly instead of
    // through Release.
    delete clone;
    coder.CloseUncompressRun();
    coder.CloseCompressRun();
    hostRef().ReleaseHandle(options);
}

TEST(ContinuationStackBounds, LastInFirstOutAndEmptyPopsGiveZero) {
    ContinuationStack stack;
    // An empty stack answers 0, which a pushed 0 would also give; Empty tells the two apart.
    EXPECT_EQ(stack.Pop(), 0);
    for (int32_t v : {5, -7, 0x7FFFFFFF}) stack.Push(v);
    EXPECT_EQ(stack.Size(), 3);
    EXPECT_EQ(stack.Pop(), 0x7FFFFFFF);
    EXPECT_EQ(stack.Pop(), -7);
    EXPECT_EQ(stack.Pop(), 5);
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(stack.Pop(), 0);
    // Popping an empty stack must not take the size below zero, or the next Push would index
    // before the storage.
    EXPECT_EQ(stack.Size(), 0);
}

TEST(ContinuationStackBounds, PushBeyondCapacityIsDroppedAndRemembered) {
    // The stack sits between guard words: a write past its storage would change them.
    struct Guarded {
        // Members are laid out in declaration order, so the guards lie on either side of the
        // stack.
        int64_t before = 0x1111111111111111;
        ContinuationStack stack;
        int64_t after = 0x2222222222222222;
    } guarded;
    // Pushes 1 up to Capacity, so the top value equals Capacity. Filling the stack exactly is not
    // yet an overflow.
    for (int i = 0; i < ContinuationStack::Capacity; ++i) guarded.stack.Push(i + 1);
    EXPECT_FALSE(guarded.stack.Overflowed());
    // The value -1 differs from the earlier ones: had a surplus push replaced the top, the Pop
    // below would return it.
    for (int i = 0; i < 8; ++i) guarded.stack.Push(-1);
    EXPECT_TRUE(guarded.stack.Overflowed());
    EXPECT_EQ(guarded.stack.Size(), ContinuationStack::Capacity);
    EXPECT_EQ(guarded.before, 0x1111111111111111);
    EXPECT_EQ(guarded.after, 0x2222222222222222);
    EXPECT_EQ(guarded.stack.Pop(), ContinuationStack::Capacity) << "the dropped pushes left no trace";

    // Clear resets the overflow mark as well as the size, so a reused stack does not carry over an
    // old overflow.
    guarded.stack.Clear();
    EXPECT_TRUE(guarded.stack.Empty());
    EXPECT_FALSE(guarded.stack.Overflowed());
}

// An engine initialised again gives back the arrays of its earlier run (the sanitizer build
// reports a leak otherwise), and a method outside lh4..lh7 is refused, not read as another one.
TEST(EngineInit, AnotherInitReleasesTheEarlierArraysAndForeignMethodsAreRefused) {
    LZHCoderFrozen engine;
    CoderBufferInfo info{};
    ASSERT_EQ(engine.InitUncompress(&info, 5), ResultOk);
    ASSERT_EQ(engine.InitUncompress(&info, 7), ResultOk);
    EXPECT_EQ(info.inputBlockSize, 65536u);
    // InitCompress accepts method 0, while InitUncompress refuses it in the loop below.
    ASSERT_EQ(engine.InitCompress(&info, 0), ResultOk);
    EXPECT_EQ(LZHEngineProbe(engine).Decoder().inputCopy, nullptr) << "the decoder's arrays went with the reset";
    // 3 and 8 are the neighbours of the accepted range 4 to 7; 0 and 0xFFFFFFFF are the ends of
    // the type.
    for (uint32_t method : {0u, 3u, 8u, 0xFFFFFFFFu}) {
        CoderBufferInfo record{};
        record.inputBlockSize = 77;
        EXPECT_EQ(engine.InitUncompress(&record, method), ResultInvalidArgument) << method;
        EXPECT_EQ(record.inputBlockSize, 77u) << "a refused Init leaves the record alone";
    }
    // The compress run's window survives four refusals, so the method has to be tested before the
    // engine is reset.
    EXPECT_NE(LZHEngineProbe(engine).Encoder().window, nullptr) << "a refused Init leaves the run alone";
}

}  // namespace
