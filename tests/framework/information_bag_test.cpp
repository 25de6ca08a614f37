// What the plug-in tells the host about itself: the collection and coder information bags,
// their items in the order written, with type codes, numbers and texts, and that the coder
// information is filled once per object.
#include <cstdint>
#include <string>
#include <vector>

#include "PluginFixture.h"

namespace {

using Common::Helper::ValueTypeBag;
using Common::Helper::ValueTypeNumber;
using Common::Helper::ValueTypeText;
using Common::Helper::ValueTypeZero;
using host::ObjectKind;

class InformationBag : public PluginFixture {};

// Holds both a number and a text, but typeCode decides which one is compared; the other is a
// filler.
struct ExpectedItem {
    uint32_t key;
    uint32_t typeCode;
    int32_t number;
    std::u16string text;
};

void ExpectItems(const std::vector<host::ItemView>& items, const std::vector<ExpectedItem>& expected) {
    // The sizes must match before the loop indexes both vectors. A fatal failure here leaves this
    // helper, not the test that called it.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i].key, expected[i].key);
        EXPECT_EQ(items[i].typeCode, expected[i].typeCode);
        if (expected[i].typeCode == ValueTypeText) {
            EXPECT_EQ(items[i].text, expected[i].text);
        } else if (expected[i].typeCode != ValueTypeBag) {
            EXPECT_EQ(items[i].number, expected[i].number);
        }
    }
}

TEST_F(InformationBag, CollectionInformationHoldsItemZeroOnly) {
    StartUp();
    HostHandle info = 0;
    ASSERT_EQ(api().QueryCollectionInfo(&info), ResultOk);
    ASSERT_NE(info, 0u);
    ObjectKind kind{};
    ASSERT_TRUE(hostRef().KindOf(info, kind));
    EXPECT_EQ(kind, ObjectKind::Bag);
    ExpectItems(hostRef().Items(info), {{0, ValueTypeNumber, 1, u""}});
    EXPECT_EQ(hostRef().RefCount(info), 1) << "the plug-in holds one reference on its bag";
    // The handle in info is a plain number and stays readable after shut-down, which lets the host
    // be asked about it.
    ASSERT_EQ(api().ShutDown(), ResultOk);
    EXPECT_FALSE(hostRef().IsLive(info)) << "shut-down gives the bag back";
}

TEST_F(InformationBag, CoderInformationItemsInOrderWithTheSubBagFirst) {
    StartUp();
    CoderHandle coder = MakeCoder();
    HostHandle info = 0;
    ASSERT_EQ(api().QueryInfo(coder, &info), ResultOk);
    ASSERT_NE(info, 0u);
    const std::vector<host::ItemView> items = hostRef().Items(info);
    // Position matters as well as content: the keys must come as 10, 5, 6, 3, 0, 1, the order of
    // writing and not of size.
    ExpectItems(items, {
                           {10, ValueTypeBag, 0, u""},
                           {5, ValueTypeZero, 0, u""},
                           {6, ValueTypeZero, 0, u""},
                           {3, ValueTypeText, 0, u"Deflate Coder....."},
                           {0, ValueTypeNumber, 0, u""},
                           {1, ValueTypeText, 0, u"LZH"},
                       });
    // ExpectItems cannot stop this test when it fails, so the index below needs its own check.
    ASSERT_FALSE(items.empty());
    // Item 10 is a new, empty bag that the information bag keeps alive.
    const HostHandle subBag = items[0].bag;
    ObjectKind kind{};
    ASSERT_TRUE(hostRef().KindOf(subBag, kind));
    EXPECT_EQ(kind, ObjectKind::Bag);
    EXPECT_NE(subBag, info);
    EXPECT_TRUE(hostRef().Items(subBag).empty());
    EXPECT_EQ(hostRef().RefCount(subBag), 1) << "only the value holding it keeps the sub-bag";
    EXPECT_EQ(hostRef().RefCount(info), 1);

    // Releasing the coder drops the last reference on its information bag. With that bag goes the
    // value of item 10, and with the value the one reference on the sub-bag.
    EXPECT_EQ(api().Release(coder), 0);
    EXPECT_FALSE(hostRef().IsLive(subBag));
}

TEST_F(InformationBag, SecondQueryReturnsTheSameBagWithoutWritingAgain) {
    StartUp();
    CoderHandle coder = MakeCoder();
    HostHandle first = 0;
    ASSERT_EQ(api().QueryInfo(coder, &first), ResultOk);
    // The first query creates and writes the bags; clearing the counters here leaves just the
    // second query's calls to be counted.
    hostRef().ResetCalls();
    HostHandle second = 0;
    ASSERT_EQ(api().QueryInfo(coder, &second), ResultOk);
    EXPECT_EQ(second, first);
    for (ObjectKind kind : {ObjectKind::Bag, ObjectKind::Value}) {
        EXPECT_EQ(hostRef().Calls(kind).create, 0u);
        EXPECT_EQ(hostRef().Calls(kind).setItem, 0u);
        EXPECT_EQ(hostRef().Calls(kind).setValue, 0u);
    }
    // Writing the information again would have added to the six items or replaced them; the zero
    // setItem count rules out both.
    EXPECT_EQ(hostRef().Items(first).size(), 6u);
    EXPECT_EQ(api().Release(coder), 0);
}

TEST_F(InformationBag, HostWithoutBagModuleGetsNoInformationAndIsNotAskedAgain) {
    host::HostModuleOptions options;
    options.bagModule = false;
    // The module must be replaced before StartUp, which hands it to the plug-in.
    hostModule = host::MakeHostModule(options);
    StartUp();

    HostHandle collectionInfo = 0x77;
    // Missing information is not an error: the result is ResultOk and the handle is set to 0,
    // overwriting the 0x77.
    EXPECT_EQ(api().QueryCollectionInfo(&collectionInfo), ResultOk);
    EXPECT_EQ(collectionInfo, 0u);

    // The collection did not start, and coders can still be made.
    CoderHandle coder = MakeCoder();
    HostHandle info = 0x77;
    EXPECT_EQ(api().QueryInfo(coder, &info), ResultOk);
    EXPECT_EQ(info, 0u);
    // Set back to a non-zero value so that the second query must also write the 0 itself.
    info = 0x77;
    EXPECT_EQ(api().QueryInfo(coder, &info), ResultOk);
    EXPECT_EQ(info, 0u);
    EXPECT_EQ(hostRef().LiveObjects(), 0u) << "no bag module: nothing may be sent to the host";
    EXPECT_EQ(hostRef().Calls(ObjectKind::Value).create, 0u);

    // Without a bag module an option bag cannot be attached: the run stays closed.
    CoderBufferInfo record = RecordWithExpectedSize(1);
    // Option handle 0 does not avoid the bag module, because even an empty binding goes through
    // it. ResultNotReady from the Final that follows confirms that no run was opened.
    EXPECT_EQ(api().InitUncompress(coder, 0, &record), ResultNoHostObject);
    EXPECT_EQ(api().FinalUncompress(coder), ResultNotReady);
    EXPECT_EQ(api().Release(coder), 0);
}

}  // namespace
