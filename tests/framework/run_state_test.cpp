// The run bookkeeping a host relies on: run operations outside an open run are refused with
// ResultNotReady, the two directions are independent, a new Init closes the run of its
// direction and swaps the option bag, and a clone starts with no run at all.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PluginFixture.h"

namespace {

class RunState : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        StartUp();
        coder = MakeCoder();
        options = hostRef().MakeOptionBag(6);
    }
    // The release to 0 also closes runs a case left open and gives back their hold on options, so
    // the bag's last reference is dropped afterwards.
    void TearDown() override {
        EXPECT_EQ(api().Release(coder), 0);
        hostRef().ReleaseHandle(options);
        PluginFixture::TearDown();
    }

    // Gives the result of Init only; the sizes written to the record are dropped. Cases that check
    // them call Init directly.
    CoderResult OpenCompress(CoderHandle c, HostHandle bag) {
        CoderBufferInfo record = RecordWithExpectedSize(0);
        return api().InitCompress(c, bag, &record);
    }
    CoderResult OpenUncompress(CoderHandle c, HostHandle bag) {
        CoderBufferInfo record = RecordWithExpectedSize(1000);
        return api().InitUncompress(c, bag, &record);
    }

    struct RunCall {
        const char* name;
        // Takes the coder as an argument so that one list can be run against the original object
        // and against a clone.
        std::function<CoderResult(CoderHandle)> call;
    };
    // The calls use the fixture's own block, out and produced through this, so a list must not
    // outlive the test object.
    std::vector<RunCall> CompressCalls() {
        return {
            {"PrepareCompressBuffer", [this](CoderHandle c) { return api().PrepareCompressBuffer(c, block, sizeof block); }},
            {"CompressBuffer", [this](CoderHandle c) { return api().CompressBuffer(c, out.data(), OutSize(), &produced); }},
            {"FlushCompressBuffer", [this](CoderHandle c) { return api().FlushCompressBuffer(c); }},
            {"FinalCompress", [this](CoderHandle c) { return api().FinalCompress(c); }},
        };
    }
    // There is one call fewer than for compression, because this direction has no flush.
    std::vector<RunCall> UncompressCalls() {
        return {
            {"PrepareUncompressBuffer", [this](CoderHandle c) { return api().PrepareUncompressBuffer(c, block, sizeof block); }},
            {"UncompressBuffer", [this](CoderHandle c) { return api().UncompressBuffer(c, out.data(), OutSize(), &produced); }},
            {"FinalUncompress", [this](CoderHandle c) { return api().FinalUncompress(c); }},
        };
    }
    // Meant for closed runs only: on an open run the Final in the list would close it and so
    // change what the caller is testing.
    void ExpectClosed(CoderHandle c, const std::vector<RunCall>& calls, const std::string& when) {
        for (const RunCall& rc : calls) EXPECT_EQ(rc.call(c), ResultNotReady) << rc.name << " " << when;
    }
    uint32_t OutSize() const { return static_cast<uint32_t>(out.size()); }

    CoderHandle coder = 0;
    HostHandle options = 0;
    uint8_t block[16] = {};
    // 0x50002 is 327682 bytes, the output size a decompression run asks for in its record.
    std::vector<uint8_t> out = std::vector<uint8_t>(0x50002);
    uint32_t produced = 0;
};

TEST_F(RunState, RunOperationsOfAClosedRunAreNotReady) {
    ExpectClosed(coder, CompressCalls(), "before any run");
    ExpectClosed(coder, UncompressCalls(), "before any run");

    ASSERT_EQ(OpenCompress(coder, options), ResultOk);
    ASSERT_EQ(OpenUncompress(coder, options), ResultOk);
    // No data has been passed in either direction: a run that was only opened can be finished with
    // ResultOk.
    EXPECT_EQ(api().FinalCompress(coder), ResultOk);
    EXPECT_EQ(api().FinalUncompress(coder), ResultOk);
    ExpectClosed(coder, CompressCalls(), "after FinalCompress");
    ExpectClosed(coder, UncompressCalls(), "after FinalUncompress");
}

TEST_F(RunState, BothRunsOpenAtOnceAreIndependent) {
    ASSERT_EQ(OpenCompress(coder, options), ResultOk);
    ASSERT_EQ(OpenUncompress(coder, options), ResultOk);
    // One reference is the test's own and each direction adds one, which makes 3. The count falls
    // by one with each Final, to 2 further down.
    EXPECT_EQ(hostRef().RefCount(options), 3) << "each open run holds the bag";

    EXPECT_EQ(api().FinalCompress(coder), ResultOk);
    ExpectClosed(coder, CompressCalls(), "after FinalCompress");
    // The decompression run is still open and still has its engine.
    EXPECT_NE(api().PrepareUncompressBuffer(coder, block, 0), ResultNotReady);
    // No input has been prepared, so the exact result is left open; what counts is that the call
    // reaches an engine.
    EXPECT_NE(api().UncompressBuffer(coder, out.data(), OutSize(), &produced), ResultNoEngine);
    EXPECT_EQ(hostRef().RefCount(options), 2);

    // And the other way round.
    ASSERT_EQ(OpenCompress(coder, options), ResultOk);
    EXPECT_EQ(api().FinalUncompress(coder), ResultOk);
    ExpectClosed(coder, UncompressCalls(), "after FinalUncompress");
    // ResultOk here shows that finishing the decompression run left the compression run open.
    EXPECT_EQ(api().FlushCompressBuffer(coder), ResultOk);
    EXPECT_EQ(api().FinalCompress(coder), ResultOk);
    EXPECT_EQ(hostRef().RefCount(options), 1);
}

TEST_F(RunState, NewInitClosesTheOpenRunAndSwapsTheOptionBag) {
    const HostHandle second = hostRef().MakeOptionBag(7);
    ASSERT_EQ(OpenUncompress(coder, options), ResultOk);
    ASSERT_EQ(OpenCompress(coder, options), ResultOk);

    CoderBufferInfo record = RecordWithExpectedSize(1);
    // There is no Final before this Init. It has to end the run on the first bag itself, or that
    // bag's reference would be lost.
    ASSERT_EQ(api().InitUncompress(coder, second, &record), ResultOk);
    // Method 7 gives 65536 where the first bag's method 6 would have given 32768.
    EXPECT_EQ(record.inputBlockSize, 65536u) << "the method comes from the new bag";
    ASSERT_EQ(OpenCompress(coder, second), ResultOk);
    EXPECT_EQ(hostRef().RefCount(options), 1) << "the first bag is let go";
    // The test's own reference plus one for each direction, since both runs were opened again on
    // the second bag.
    EXPECT_EQ(hostRef().RefCount(second), 3);

    EXPECT_EQ(api().FinalUncompress(coder), ResultOk);
    EXPECT_EQ(api().FinalCompress(coder), ResultOk);
    EXPECT_EQ(api().FinalCompress(coder), ResultNotReady) << "a second Final finds no open run";
    EXPECT_EQ(hostRef().RefCount(second), 1);
    hostRef().ReleaseHandle(second);
}

TEST_F(RunState, CloneOfAnObjectWithOpenRunsStartsWithNone) {
    ASSERT_EQ(OpenCompress(coder, options), ResultOk);
    ASSERT_EQ(OpenUncompress(coder, options), ResultOk);
    HostHandle info = 0;
    // The source's information is filled before cloning, so a clone that shared the bag would show
    // up below as an equal handle.
    ASSERT_EQ(api().QueryInfo(coder, &info), ResultOk);

    CoderHandle clone = 0;
    ASSERT_EQ(api().Clone(coder, &clone), ResultOk);
    ASSERT_NE(clone, 0u);
    EXPECT_NE(clone, coder);
    // This reference is also needed later: it brings the clone to 1, so the release further down
    // returns 0 and destroys it.
    EXPECT_EQ(api().AddRef(clone), 1) << "a clone starts at count 0";
    ExpectClosed(clone, CompressCalls(), "on the clone");
    ExpectClosed(clone, UncompressCalls(), "on the clone");
    EXPECT_EQ(hostRef().RefCount(options), 3) << "the clone holds no option bag";

    // Its information is its own, filled on its first query.
    HostHandle cloneInfo = 0;
    ASSERT_EQ(api().QueryInfo(clone, &cloneInfo), ResultOk);
    EXPECT_NE(cloneInfo, info);
    EXPECT_EQ(hostRef().Items(cloneInfo).size(), 6u);

    // A run on the clone gets an engine of its own.
    ASSERT_EQ(OpenUncompress(clone, options), ResultOk);
    // The clone is released with its run still open. If that run's hold on options were not given
    // back, the last check in this case would find 2 instead of 1.
    EXPECT_EQ(api().Release(clone), 0);

    // The source object kept its runs.
    EXPECT_EQ(api().FinalCompress(coder), ResultOk);
    EXPECT_EQ(api().FinalUncompress(coder), ResultOk);
    EXPECT_EQ(hostRef().RefCount(options), 1);
}

TEST_F(RunState, FailedInitKeepsTheRunOpenUntilFinal) {
    const HostHandle unsupported = hostRef().MakeOptionBag(3);
    CoderBufferInfo record = RecordWithExpectedSize(1);
    // ResultNoEngine does not mean that nothing was opened: the run exists and holds its bag. The
    // caller still has to end it, here with Final, or the bag keeps the extra reference.
    ASSERT_EQ(api().InitUncompress(coder, unsupported, &record), ResultNoEngine);
    EXPECT_EQ(hostRef().RefCount(unsupported), 2) << "the open run holds its bag";
    // Final repeats ResultNoEngine but does its clean-up all the same, as the bag's count of 1
    // shows.
    EXPECT_EQ(api().FinalUncompress(coder), ResultNoEngine);
    EXPECT_EQ(hostRef().RefCount(unsupported), 1);
    hostRef().ReleaseHandle(unsupported);
}

}  // namespace
