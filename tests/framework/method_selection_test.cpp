// Which decompression runs get an engine: the method is item 2 of the run's option bag, and
// only 4 to 7 are supported. A supported method fills the buffer-info record for its window;
// anything else, or a bag the method cannot be read from, leaves the run open without an
// engine. The compression run ignores the method.
#include <cstdint>
#include <string>
#include <vector>

#include "PluginFixture.h"

namespace {

// One coder object serves all runs of a case, so each case also shows that a finished or replaced
// run leaves nothing behind that changes the next one.
class MethodSelection : public PluginFixture {
protected:
    // The plug-in must be started before MakeCoder, because Create answers ResultNotReady until
    // then.
    void SetUp() override {
        PluginFixture::SetUp();
        StartUp();
        coder = MakeCoder();
    }
    // The coder goes first: its release closes a run that is still open and gives back that run's
    // hold on its option bag. The handles in bags then drop the references the test owns. A result
    // other than 0 means that a case left the coder's count unbalanced.
    void TearDown() override {
        EXPECT_EQ(api().Release(coder), 0);
        for (HostHandle bag : bags) hostRef().ReleaseHandle(bag);
        PluginFixture::TearDown();
    }

    // The handle is stored for TearDown and returned by value, so later growth of the vector does
    // not disturb callers.
    HostHandle OptionBag(int32_t method) { return bags.emplace_back(hostRef().MakeOptionBag(method)); }
    HostHandle OptionBagWithoutMethod() { return bags.emplace_back(hostRef().MakeOptionBagWithoutMethod()); }

    // An option bag whose item 2 holds a text: the host cannot read it as an integer.
    HostHandle OptionBagWithTextMethod() {
        auto* bagModule = hostRef().Bags();
        auto* valueModule = hostRef().Values();
        HostHandle bag = 0;
        HostHandle value = 0;
        Common::Variant::CreateParam param;
        EXPECT_EQ(bagModule->Create(&bag, &param), ResultOk);
        EXPECT_EQ(valueModule->Create(&value, &param), ResultOk);
        const char16_t* text = u"6";
        // The cell is the address of the text pointer, not the text itself.
        EXPECT_EQ(valueModule->SetValue(value, Common::Helper::ValueTypeText, &text, 0), ResultOk);
        EXPECT_EQ(bagModule->SetItem(bag, 2, value), ResultOk);
        // Takes the reference that TearDown gives back with ReleaseHandle, so the bag lives on
        // after a run has let go of it.
        bagModule->AddRefObject(bag);
        return bags.emplace_back(bag);
    }

    // The run has an engine when its operations get past the coder object: without one they
    // answer ResultNoEngine.
    void ExpectUncompressRunWithEngine(const std::string& what) {
        uint8_t block[4] = {};
        // Only ResultNoEngine is ruled out here. A closed run would answer ResultNotReady and pass
        // too, so it is the ResultOk from FinalUncompress below that proves the run was open. That
        // call also closes it for the next case.
        EXPECT_NE(api().PrepareUncompressBuffer(coder, block, 0), ResultNoEngine) << what;
        EXPECT_EQ(api().FinalUncompress(coder), ResultOk) << what;
    }
    void ExpectOpenUncompressRunWithoutEngine(const std::string& what) {
        // 0x50002 is 327682, the output size a supported method puts in the record, so the refusal
        // cannot come from a buffer that is too small.
        std::vector<uint8_t> out(0x50002);
        uint8_t block[4] = {};
        uint32_t produced = 0;
        EXPECT_EQ(api().PrepareUncompressBuffer(coder, block, sizeof block), ResultNoEngine) << what;
        EXPECT_EQ(api().UncompressBuffer(coder, out.data(), static_cast<uint32_t>(out.size()), &produced),
                  ResultNoEngine)
            << what;
        // The first Final reports the missing engine and still closes the run; the second finds it
        // closed. The order matters, and callers can rely on the run being closed afterwards.
        EXPECT_EQ(api().FinalUncompress(coder), ResultNoEngine) << what << ": the run was open";
        EXPECT_EQ(api().FinalUncompress(coder), ResultNotReady) << what << ": and is closed now";
    }

    CoderHandle coder = 0;
    // Handles of the option bags made by the helpers, with one reference each that belongs to the
    // test.
    std::vector<HostHandle> bags;
};

struct MethodCase {
    int32_t method;
    // Expected in inputBlockSize and again in the low half of the 64-bit input size.
    uint32_t windowSize;
};

TEST_F(MethodSelection, SupportedMethodsGetAnEngineAndTheirBufferSizes) {
    // Methods 4 and 5 share a window of 26 * 1024 = 26624 bytes, so the window size alone does not
    // tell the two apart.
    const MethodCase cases[] = {{4, 26624}, {5, 26624}, {6, 32768}, {7, 65536}};
    for (const MethodCase& c : cases) {
        const std::string what = "method " + std::to_string(c.method);
        // The expected size needs more than 32 bits: its high half is 1 and its low half
        // 0x23456789. The checks for 0 in both High fields show that none of it ends up in the
        // buffer sizes.
        CoderBufferInfo record = RecordWithExpectedSize(0x123456789ull);
        ASSERT_EQ(api().InitUncompress(coder, OptionBag(c.method), &record), ResultOk) << what;
        EXPECT_EQ(record.inputBlockSize, c.windowSize) << what;
        EXPECT_EQ(record.outputBufferSize, 327682u) << what;
        EXPECT_EQ(record.inputBlockSize64Low, c.windowSize) << what;
        EXPECT_EQ(record.inputBlockSize64High, 0u) << what;
        EXPECT_EQ(record.outputSize64Low, 327682u) << what;
        EXPECT_EQ(record.outputSize64High, 0u) << what;
        ExpectUncompressRunWithEngine(what);
    }
}

TEST_F(MethodSelection, UnsupportedOrUnreadableMethodsLeaveTheRunOpenWithoutEngine) {
    struct BadCase {
        std::string what;
        HostHandle options;
    };
    // 3 and 8 lie just outside the supported range. INT32_MIN + 4 is 0x80000004, which would pass
    // as 4 if only the low bits were looked at, so the whole signed value has to be compared. The
    // bags are all made here and stay alive until TearDown.
    const std::vector<BadCase> cases = {
        {"method 3", OptionBag(3)},
        {"method 8", OptionBag(8)},
        {"method 9", OptionBag(9)},
        {"method 0", OptionBag(0)},
        {"method -1", OptionBag(-1)},
        {"method -2147483644 (4 in the low bits)", OptionBag(INT32_MIN + 4)},
        {"bag without item 2", OptionBagWithoutMethod()},
        {"item 2 holds a text", OptionBagWithTextMethod()},
        {"option handle 0", 0},
    };
    for (const BadCase& c : cases) {
        CoderBufferInfo record = RecordWithExpectedSize(100);
        EXPECT_EQ(api().InitUncompress(coder, c.options, &record), ResultNoEngine) << c.what;
        ExpectOpenUncompressRunWithoutEngine(c.what);
    }
}

TEST_F(MethodSelection, BadMethodAfterAGoodOneDropsTheEngine) {
    CoderBufferInfo record = RecordWithExpectedSize(100);
    ASSERT_EQ(api().InitUncompress(coder, OptionBag(6), &record), ResultOk);
    // The run for method 6 is still open at this point, so this Init has to get rid of its engine
    // even though it cannot put another in its place.
    EXPECT_EQ(api().InitUncompress(coder, OptionBag(9), &record), ResultNoEngine);
    ExpectOpenUncompressRunWithoutEngine("method 9 after method 6");

    // And a good method after that gets a new engine again.
    ASSERT_EQ(api().InitUncompress(coder, OptionBag(4), &record), ResultOk);
    // The same record was filled for method 6 before, with 32768, so 26624 shows that this Init
    // wrote it anew.
    EXPECT_EQ(record.inputBlockSize, 26624u);
    ExpectUncompressRunWithEngine("method 4 after method 9");
}

TEST_F(MethodSelection, CompressionRunIgnoresTheMethod) {
    struct CompressCase {
        std::string what;
        HostHandle options;
    };
    // The same kinds of bag that stop a decompression run, down to no bag at all, must give
    // ResultOk here.
    const std::vector<CompressCase> cases = {
        {"method 6", OptionBag(6)},
        {"method 3", OptionBag(3)},
        {"bag without item 2", OptionBagWithoutMethod()},
        {"option handle 0", 0},
    };
    for (const CompressCase& c : cases) {
        // The largest 64-bit value as expected size: the sizes below stay fixed at 16384 and 2 *
        // 16384 + 1 = 32769 whatever is passed in.
        CoderBufferInfo record = RecordWithExpectedSize(0xFFFFFFFFFFFFFFFFull);
        ASSERT_EQ(api().InitCompress(coder, c.options, &record), ResultOk) << c.what;
        EXPECT_EQ(record.inputBlockSize, 16384u) << c.what;
        EXPECT_EQ(record.outputBufferSize, 32769u) << c.what;
        EXPECT_EQ(record.inputBlockSize64Low, 16384u) << c.what;
        EXPECT_EQ(record.inputBlockSize64High, 0u) << c.what;
        EXPECT_EQ(record.outputSize64Low, 32769u) << c.what;
        EXPECT_EQ(record.outputSize64High, 0u) << c.what;
        EXPECT_EQ(api().FinalCompress(coder), ResultOk) << c.what;
    }
}

TEST_F(MethodSelection, MethodIsReadWithoutKeepingTheValue) {
    const HostHandle options = OptionBag(7);
    const std::vector<host::ItemView> items = hostRef().Items(options);
    ASSERT_EQ(items.size(), 1u);
    const HostHandle value = items[0].value;
    // Taken before the run so that the check after Init compares against the count the value had
    // in its bag, without assuming a number.
    const int32_t valueRefs = hostRef().RefCount(value);
    CoderBufferInfo record = RecordWithExpectedSize(1);
    ASSERT_EQ(api().InitUncompress(coder, options, &record), ResultOk);
    EXPECT_EQ(hostRef().RefCount(value), valueRefs);
    // One reference is the test's own and one belongs to the run; Final gives the second back,
    // which leaves 1.
    EXPECT_EQ(hostRef().RefCount(options), 2) << "the open run holds the option bag";
    EXPECT_EQ(api().FinalUncompress(coder), ResultOk);
    EXPECT_EQ(hostRef().RefCount(options), 1);
}

}  // namespace
