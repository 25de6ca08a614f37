// The run and information bookkeeping of the coder and collection base classes, seen from a
// concrete class that implements little or nothing of its own: the base's default results,
// when the Init and Final operations run, and that information is written only once.
#include <gtest/gtest.h>

#include <cstdint>

#include "Common/Coder/InnerCollection.h"
#include "Common/Coder/InnerObject.h"
#include "HeldHostFixture.h"

namespace {

using Common::Coder::InnerCollection;
using Common::Coder::InnerObject;

// The counts live outside the coder that raises them, so a test can still read them after the
// coder has been destroyed.
struct CoderCalls {
    int fills = 0;
    int initCompress = 0;
    int finalCompress = 0;
};

// Implements only what the base leaves without a body.
class BareCoder : public InnerObject {
public:
    CoderResult FillCoderInfo(Common::Helper::CoderInfo*) override { return ResultOk; }
    // Reports success while handing back no object, so the result alone would not tell a caller
    // that a clone exists.
    CoderResult Clone(InnerObject** out) override {
        *out = nullptr;
        return ResultOk;
    }
};

// Counts the operations the base calls, and fills its information with a failure.
class CountingCoder : public BareCoder {
public:
    explicit CountingCoder(CoderCalls& calls) : calls(calls) {}
    // Counts before it fails, so fills is the number of attempts, not of successes.
    CoderResult FillCoderInfo(Common::Helper::CoderInfo*) override {
        ++calls.fills;
        return ResultNoHostObject;
    }
    // The compress direction alone is overridden; uncompress operations keep the base's defaults.
    CoderResult InitCompress(CoderBufferInfo*) override {
        ++calls.initCompress;
        return ResultOk;
    }
    CoderResult FinalCompress() override {
        ++calls.finalCompress;
        return ResultOk;
    }
    // Held by reference: the CoderCalls must be declared before the coder and outlive it.
    CoderCalls& calls;
};

class CoderBase : public HeldHostFixture {};

TEST_F(CoderBase, CoderWithoutRunOperationsReportsNotImplementedAndStillTracksTheRun) {
    BareCoder coder;
    const HostHandle options = hostRef().MakeOptionBag(6);
    CoderBufferInfo record{};
    uint8_t out[8];
    uint32_t produced = 0;

    // The default Init's result is passed back to the caller, yet the run counts as open. The two
    // are independent, so a caller cannot read "not open" from this failure.
    EXPECT_EQ(coder.OpenCompressRun(options, &record), ResultNotImplemented);
    EXPECT_EQ(coder.compressRunOpen, 1u);
    // ResultNotImplemented shows that the guard let the call through to the base's default; with
    // the run closed, the guard would answer ResultNotReady instead.
    EXPECT_EQ(coder.GuardedCompressBuffer(out, sizeof out, &produced), ResultNotImplemented);
    EXPECT_EQ(coder.GuardedPrepareCompressBuffer(out, 1), ResultNotImplemented);
    EXPECT_EQ(coder.GuardedFlushCompressBuffer(), ResultNotImplemented);
    // Closing clears the flag although the default Final reports a failure. The second close finds
    // no open run and answers ResultNotReady.
    EXPECT_EQ(coder.CloseCompressRun(), ResultNotImplemented);
    EXPECT_EQ(coder.compressRunOpen, 0u);
    EXPECT_EQ(coder.CloseCompressRun(), ResultNotReady);

    EXPECT_EQ(coder.OpenUncompressRun(options, &record), ResultNotImplemented);
    EXPECT_EQ(coder.GuardedUncompressBuffer(out, sizeof out, &produced), ResultNotImplemented);
    EXPECT_EQ(coder.GuardedPrepareUncompressBuffer(out, 1), ResultNotImplemented);
    EXPECT_EQ(coder.CloseUncompressRun(), ResultNotImplemented);
    // The same call gave ResultNotImplemented while the run was open, so closing it is what
    // changes the answer.
    EXPECT_EQ(coder.GuardedUncompressBuffer(out, sizeof out, &produced), ResultNotReady);
    hostRef().ReleaseHandle(options);
}

TEST_F(CoderBase, OptionHandleZeroOpensTheRunUnbound) {
    BareCoder coder;
    CoderBufferInfo record{};
    EXPECT_EQ(coder.OpenUncompressRun(0, &record), ResultNotImplemented);
    EXPECT_EQ(coder.uncompressRunOpen, 1u);
    EXPECT_EQ(coder.uncompressOptions.objectHandle, 0u);
    EXPECT_NE(coder.uncompressOptions.module, nullptr) << "bound to the bag module all the same";
    // Handle 0 names no object, but the reference call is still made, once, through the bag
    // module.
    EXPECT_EQ(hostRef().Calls(host::ObjectKind::Bag).addRefObject, 1u) << "AddRefObject(0)";
}

TEST_F(CoderBase, SecondOpenClosesTheFirstRunOnceAndReplacesItsBag) {
    CoderCalls calls;
    const HostHandle first = hostRef().MakeOptionBag(1);
    const HostHandle second = hostRef().MakeOptionBag(2);
    {
        // The inner scope ends the coder's life before the last checks, while the counts and both
        // bags remain usable.
        CountingCoder coder(calls);
        CoderBufferInfo record{};
        ASSERT_EQ(coder.OpenCompressRun(first, &record), ResultOk);
        // Opening over an open run ends the earlier one first, which gives two Inits but one
        // Final. The first bag falls back to the test's own reference, and the second has that one
        // plus the run's, hence 1 and 2.
        ASSERT_EQ(coder.OpenCompressRun(second, &record), ResultOk);
        EXPECT_EQ(calls.initCompress, 2);
        EXPECT_EQ(calls.finalCompress, 1);
        EXPECT_EQ(coder.compressOptions.objectHandle, second);
        EXPECT_EQ(hostRef().RefCount(first), 1);
        EXPECT_EQ(hostRef().RefCount(second), 2);
    }
    // Destroyed with the run open: the derived Final is gone by then and is not called, but
    // the bag is let go.
    EXPECT_EQ(calls.finalCompress, 1);
    EXPECT_EQ(hostRef().RefCount(second), 1);
    hostRef().ReleaseHandle(first);
    hostRef().ReleaseHandle(second);
}

TEST_F(CoderBase, FailedInformationFillIsNotRetried) {
    CoderCalls calls;
    CountingCoder coder(calls);
    // A non-zero start value proves that the query itself writes the 0.
    HostHandle out = 0x77;
    // The fill's ResultNoHostObject is not passed on: the caller gets ResultOk with handle 0, so
    // it has to test the handle.
    EXPECT_EQ(coder.QueryCoderInfo(&out), ResultOk);
    EXPECT_EQ(out, 0u);
    out = 0x77;
    EXPECT_EQ(coder.QueryCoderInfo(&out), ResultOk);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(calls.fills, 1);
    // The flag is set even after a failed fill, which is what keeps the second query from trying
    // again.
    EXPECT_EQ(coder.infoFilled, 1u);
}

struct CollectionCalls {
    int startUps = 0;
    int shutDowns = 0;
    int fills = 0;
};

class TestCollection : public InnerCollection {
public:
    TestCollection(CollectionCalls& calls, CoderResult fillResult) : calls(calls), fillResult(fillResult) {}
    // Stop must run here, while OnShutDown still resolves to this class. From the base destructor
    // a virtual call would no longer reach the override.
    ~TestCollection() override { Stop(); }
    CoderResult FillCollectionInfo(Common::Helper::CoderCollectionInfo* info) override {
        ++calls.fills;
        // The item is written before the chosen result is returned, so a failing fill has already
        // touched the information.
        info->SetNumberItem(1);
        return fillResult;
    }
    InnerObject* CreateObject(uint32_t) override { return nullptr; }
    uint32_t OnStartUp() override {
        ++calls.startUps;
        return 1;
    }
    void OnShutDown() override { ++calls.shutDowns; }

    CollectionCalls& calls;
    CoderResult fillResult;
};

TEST_F(CoderBase, CollectionStartsOnceAndStopGivesItsBagBack) {
    CollectionCalls calls;
    TestCollection collection(calls, ResultOk);
    EXPECT_EQ(collection.Start(), ResultOk);
    // A repeated Start succeeds without running the hook or the fill again.
    EXPECT_EQ(collection.Start(), ResultOk);
    EXPECT_EQ(calls.startUps, 1);
    EXPECT_EQ(calls.fills, 1);
    // Copied before Stop, which sets the member to 0; the copy is needed afterwards to ask the
    // host whether the bag is gone.
    const HostHandle info = collection.collectionInfo.objectHandle;
    ASSERT_NE(info, 0u);
    collection.Stop();
    EXPECT_EQ(calls.shutDowns, 1);
    EXPECT_EQ(collection.started, 0u);
    EXPECT_EQ(collection.collectionInfo.objectHandle, 0u);
    EXPECT_FALSE(hostRef().IsLive(info));
    collection.Stop();
    EXPECT_EQ(calls.shutDowns, 1) << "a stopped collection is not shut down twice";
}

TEST_F(CoderBase, CollectionWhoseInformationFailsShutsDownAndStaysStopped) {
    CollectionCalls calls;
    TestCollection collection(calls, ResultNoHostObject);
    // Start replaces the fill's ResultNoHostObject with ResultNotReady. The start-up hook had
    // already run, so the shut-down hook runs once to balance it.
    EXPECT_EQ(collection.Start(), ResultNotReady);
    EXPECT_EQ(collection.started, 0u);
    EXPECT_EQ(calls.shutDowns, 1);
    // Nothing refuses creation: the base accepts every value.
    EXPECT_NE(collection.AcceptCreate(0), 0u);
    EXPECT_NE(collection.AcceptCreate(0xFFFFFFFF), 0u);
}

}  // namespace
