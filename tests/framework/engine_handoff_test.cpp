// What the coder object hands to its engines and what it keeps of them: the expected size
// from the host's record, a clean engine for every Init, none for a clone, and the engine's
// continuation stacks, which must never write past their storage.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Coders/LZH/LZHObject.h"
#include "Coders/LZH/engine/ContinuationStack.h"
#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "HeldHostFixture.h"
#include "tests/support/EngineProbe.h"
#include "tests/support/FailureReasonNames.h"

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

// One way to fail for the engine's own faults. A routine that pops a resume tag that is none of
// its own cannot know where it stopped: the run fails with ResultNoEngine (the engine cannot go
// on; the data may be fine), never by starting the routine afresh, taking it as done or calling
// the data corrupt. The same for a suspension the stacks could not hold.
constexpr int32_t ForeignTag = 99;

struct ForeignTagCase {
    const char* name;
    bool compressor;              // the engine runs a compression, else a decompression
    std::vector<int32_t> tags;    // pushed bottom first: the call sites that lead to the foreign tag
    // Calls the routine or buffer operation; true when it reported a failure.
    std::function<bool(LZHCoderFrozen&, const LZHEngineProbe&)> call;
};

void PrintTo(const ForeignTagCase& c, std::ostream* os) { *os << c.name; }

using Routine = LZHCoderBase::RoutineResult;

std::vector<ForeignTagCase> ForeignTagCases() {
    const auto failed = [](Routine r) { return r == LZHCoderBase::Failed; };
    const auto decodingFails = [](LZHCoderFrozen& e, const LZHEngineProbe&) {
        std::vector<uint8_t> out(327682);
        uint32_t produced = 0;
        return e.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced) == ResultNoEngine;
    };
    std::vector<ForeignTagCase> cases{
        {"FetchByte", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             uint8_t byte = 0;
             return failed(p.FetchByte(byte));
         }},
        {"FillBits", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.FillBits(8)); }},
        {"GetBits", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             uint16_t value = 0;
             return failed(p.GetBits(5, value));
         }},
        {"StartBitInput", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.StartBitInput()); }},
        {"ReadAuxLengths", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             bool usable = false;
             return failed(p.ReadAuxLengths(19, 5, 3, usable));
         }},
        {"ReadSymbolLengths", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             bool usable = false;
             return failed(p.ReadSymbolLengths(usable));
         }},
        {"DecodeSymbol", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             uint16_t symbol = 0;
             uint32_t ended = 0;
             const bool f = failed(p.DecodeSymbol(symbol, ended));
             return f && ended == 0;
         }},
        {"DecodePosition", false, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             uint16_t position = 0;
             return failed(p.DecodePosition(position));
         }},
        {"the decoding loop", false, {}, decodingFails},
        // Resumed through its caller: the loop's symbol step, then DecodeSymbol.
        {"DecodeSymbol under the decoding loop", false, {2}, decodingFails},
        {"WriteBits", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.WriteBits(5, 1)); }},
        {"BufferItem", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.BufferItem('a', 0)); }},
        {"WriteBlock under BufferItem", true, {1}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             return failed(p.BufferItem('a', 0));
         }},
        {"WriteSymbolLengths", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             return failed(p.WriteSymbolLengths());
         }},
        {"WriteAuxLengths", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             return failed(p.WriteAuxLengths(19, 5, 3));
         }},
        {"EmitPosition", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.EmitPosition(5)); }},
        {"FinishEncoding", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.FinishEncoding()); }},
        {"FinishEncoding's last block", true, {1}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) {
             return failed(p.FinishEncoding());
         }},
        {"AdvanceWindow", true, {}, [=](LZHCoderFrozen&, const LZHEngineProbe& p) { return failed(p.AdvanceWindow()); }},
        {"the compression loop", true, {}, [](LZHCoderFrozen& e, const LZHEngineProbe&) {
             std::vector<uint8_t> out(32769);
             uint32_t produced = 0;
             return e.CompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced) == ResultNoEngine;
         }},
    };
    return cases;
}

class ForeignResumeTags : public ::testing::TestWithParam<ForeignTagCase> {};

TEST_P(ForeignResumeTags, FailTheRunAsAnEngineFault) {
    const ForeignTagCase& c = GetParam();
    LZHCoderFrozen engine;
    const LZHEngineProbe probe(engine);
    CoderBufferInfo info{};
    info.outputSize64Low = 1000;
    const std::vector<uint8_t> block(65536, 0x5A);
    if (c.compressor) {
        ASSERT_EQ(engine.InitCompress(&info, 0), ResultOk);
        ASSERT_EQ(engine.PrepareCompressBuffer(block.data(), info.inputBlockSize), ResultOk);
    } else {
        ASSERT_EQ(engine.InitUncompress(&info, 5), ResultOk);
        ASSERT_EQ(engine.PrepareUncompressBuffer(block.data(), info.inputBlockSize), ResultOk);
    }
    probe.PushTag(ForeignTag);
    for (int32_t tag : c.tags) probe.PushTag(tag);
    EXPECT_TRUE(c.call(engine, probe)) << "the routine went on as if the tag were its own";
    EXPECT_EQ(engine.Status(), ResultNoEngine);
    EXPECT_EQ(probe.Reason(), FailureReason::UnknownResumeTag);
    // The run stays failed.
    std::vector<uint8_t> out(327682);
    uint32_t produced = 0;
    const CoderResult again = c.compressor
                                  ? engine.CompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced)
                                  : engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced);
    EXPECT_EQ(again, ResultNoEngine);
    EXPECT_EQ(produced, 0u);
}

INSTANTIATE_TEST_SUITE_P(Routines, ForeignResumeTags, ::testing::ValuesIn(ForeignTagCases()),
                         [](const ::testing::TestParamInfo<ForeignTagCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
                             }
                             return name;
                         });

// A suspension whose entries the stacks cannot hold cannot be resumed: the run fails as the
// engine's fault (ResultNoEngine), not as corrupt data, and stays failed.
TEST(ContinuationStackBounds, ASuspensionTheStacksCannotHoldFailsTheRunAsAnEngineFault) {
    LZHCoderFrozen engine;
    const LZHEngineProbe probe(engine);
    CoderBufferInfo info{};
    info.outputSize64Low = 1000;
    ASSERT_EQ(engine.InitUncompress(&info, 5), ResultOk);
    const uint8_t first = 0x12;
    ASSERT_EQ(engine.PrepareUncompressBuffer(&first, 1), ResultOk);
    probe.Decoder().lastBlockHandedOver = 0;  // the byte stands for a full block: more input follows
    // The bit input's refill saves a value when it runs out of input; there is no room for it.
    for (int k = 0; k < ContinuationStack::Capacity; ++k) probe.PushValue(0);
    std::vector<uint8_t> out(info.outputBufferSize);
    uint32_t produced = 0;
    EXPECT_EQ(engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced), ResultNoEngine);
    EXPECT_EQ(probe.Reason(), FailureReason::StackFull);
    ASSERT_EQ(engine.PrepareUncompressBuffer(&first, 1), ResultOk);
    EXPECT_EQ(engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced), ResultNoEngine);
    EXPECT_EQ(produced, 0u);
}

}  // namespace
