// Faults in what the host's objects hold: items out of order or duplicated on replacement,
// texts kept by address instead of copied, payloads of the wrong size or type accepted, and
// option bags that do not carry the method where the plug-in looks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostObjects.h"

namespace {

using Common::Helper::ValueTypeBag;
using Common::Helper::ValueTypeNumber;
using Common::Helper::ValueTypeText;
using Common::Helper::ValueTypeZero;
using host::HostModuleRef;
using host::ItemView;
using host::MakeHostModule;

// Exercises the bag and value modules directly and reads the results back through the host's own
// view of the items. Created objects start without references, so the helpers differ in ownership:
// a bag comes back with one reference held by the test, a value with none until a bag takes it.
// Each test gets a fresh host module, so handles and counts do not carry over.
class HostObjectContents : public ::testing::Test {
protected:
    HostHandle NewBag() {
        HostHandle h = 0;
        EXPECT_EQ(host->Bags()->Create(&h, nullptr), ResultOk);
        host->Bags()->AddRefObject(h);
        return h;
    }
    HostHandle NewValue() {
        HostHandle h = 0;
        EXPECT_EQ(host->Values()->Create(&h, nullptr), ResultOk);
        return h;
    }
    HostHandle Number(int32_t n, uint32_t type = ValueTypeNumber) {
        HostHandle h = NewValue();
        EXPECT_EQ(host->Values()->SetValue(h, type, &n, 4), ResultOk);
        return h;
    }
    // The cell holds the address of the text pointer, not the text itself, and the size is 0
    // because the length comes from the terminator.
    CoderResult SetText(HostHandle value, const char16_t* text) {
        return host->Values()->SetValue(value, ValueTypeText, &text, 0);
    }

    HostModuleRef host = MakeHostModule();
};

TEST_F(HostObjectContents, ItemsKeepInsertionOrderAndReplaceInPlace) {
    HostHandle bag = NewBag();
    const uint32_t keys[] = {10, 5, 6, 3, 0, 1};
    // Each value is its key times 100, so key 10 holds 1000 and a value that landed under the
    // wrong key shows up.
    for (uint32_t key : keys) ASSERT_EQ(host->Bags()->SetItem(bag, key, Number(static_cast<int32_t>(key) * 100)), ResultOk);
    // Key 6 sits at index 2 and must stay there: the size remains 6 and only that number turns
    // into -1.
    ASSERT_EQ(host->Bags()->SetItem(bag, 6, Number(-1)), ResultOk);

    std::vector<ItemView> items = host->Items(bag);
    ASSERT_EQ(items.size(), 6u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].key, keys[i]) << "position " << i;
        EXPECT_EQ(items[i].typeCode, ValueTypeNumber);
        EXPECT_EQ(items[i].number, keys[i] == 6 ? -1 : static_cast<int32_t>(keys[i]) * 100);
    }
    HostHandle got = 0;
    ASSERT_EQ(host->Bags()->GetItem(bag, 6, &got), ResultOk);
    EXPECT_EQ(got, items[2].value);
}

TEST_F(HostObjectContents, MissingItemReadsAsZeroHandle) {
    HostHandle bag = NewBag();
    // The nonzero preset proves that GetItem writes the 0 itself; a missing item counts as
    // success, not as an error.
    HostHandle got = 0xFFFF;
    EXPECT_EQ(host->Bags()->GetItem(bag, 2, &got), ResultOk);
    EXPECT_EQ(got, 0u);
}

TEST_F(HostObjectContents, TextIsCopiedNotReferenced) {
    char16_t buffer[] = u"Deflate Coder.....";
    HostHandle value = NewValue();
    ASSERT_EQ(SetText(value, buffer), ResultOk);
    // Changes the first letter and cuts the source to one character, so a value that kept the
    // address would read back as X.
    buffer[0] = u'X';
    buffer[1] = u'\0';
    HostHandle bag = NewBag();
    host->Bags()->SetItem(bag, 3, value);
    std::vector<ItemView> items = host->Items(bag);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].typeCode, ValueTypeText);
    EXPECT_EQ(items[0].text, u"Deflate Coder.....");

    HostHandle empty = NewValue();
    EXPECT_EQ(SetText(empty, u""), ResultOk);
    int32_t n = 77;
    EXPECT_FALSE(Succeeded(host->Values()->GetInteger(value, &n))) << "a text is no integer";
    EXPECT_EQ(n, 77) << "a failed read leaves the caller's preset value";
}

TEST_F(HostObjectContents, PayloadsOfTheWrongShapeAreRefused) {
    int32_t number = 5;
    HostHandle bag = NewBag();
    HostHandle unknown = 0x7FFFFFF0;
    const char16_t* text = u"abc";
    const char16_t* noText = nullptr;
    struct Case {
        const char* what;
        uint32_t type;
        const void* cell;
        uint32_t size;
        bool accepted;
    };
    // Sizes must match exactly: 4 for numbers, zeros and bag handles, and 0 for texts. The zero
    // type still needs a cell of 4 bytes, and a bag handle must name a live object.
    const Case cases[] = {
        {"number, size 4", ValueTypeNumber, &number, 4, true},
        {"zero, size 4", ValueTypeZero, &number, 4, true},
        {"number, size 8", ValueTypeNumber, &number, 8, false},
        {"zero, size 0", ValueTypeZero, &number, 0, false},
        {"number, no cell", ValueTypeNumber, nullptr, 4, false},
        {"bag, live bag", ValueTypeBag, &bag, 4, true},
        {"bag, unknown handle", ValueTypeBag, &unknown, 4, false},
        {"bag, size 8", ValueTypeBag, &bag, 8, false},
        {"text, size 0", ValueTypeText, &text, 0, true},
        {"text, size 8", ValueTypeText, &text, 8, false},
        {"text, null address", ValueTypeText, &noText, 0, false},
        {"unknown type code", 7, &number, 4, false},
    };
    for (const Case& c : cases) {
        HostHandle value = NewValue();
        EXPECT_EQ(Succeeded(host->Values()->SetValue(value, c.type, c.cell, c.size)), c.accepted) << c.what;
    }
    // NewBag took the first reference and the accepted case the second. The refused case with the
    // same bag and size 8 must not add a third.
    EXPECT_EQ(host->RefCount(bag), 2) << "one hold by the test, one by the accepted bag value";
}

TEST_F(HostObjectContents, IntegersReadBackFromBothNumberCodesOnly) {
    int32_t n = 0;
    EXPECT_EQ(host->Values()->GetInteger(Number(-7), &n), ResultOk);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(host->Values()->GetInteger(Number(0, ValueTypeZero), &n), ResultOk);
    EXPECT_EQ(n, 0);
    // A fresh preset, since n already holds 0 from the previous read and an unwanted write of 0
    // would go unnoticed.
    n = 11;
    EXPECT_FALSE(Succeeded(host->Values()->GetInteger(NewValue(), &n))) << "never set";
    EXPECT_EQ(n, 11);
}

TEST_F(HostObjectContents, OptionBagsCarryTheMethodAsItemTwo) {
    // The method is carried as given, without a range check, so -1 must come back unchanged too.
    for (int32_t method : {4, 7, 3, -1}) {
        HostHandle options = host->MakeOptionBag(method);
        ASSERT_NE(options, 0u);
        EXPECT_EQ(host->RefCount(options), 1) << "held by the caller";
        std::vector<ItemView> items = host->Items(options);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].key, 2u);
        EXPECT_EQ(items[0].typeCode, ValueTypeNumber);
        EXPECT_EQ(items[0].number, method);
        // As the plug-in reads it.
        HostHandle item = 0;
        int32_t read = 0;
        ASSERT_EQ(host->Bags()->GetItem(options, 2, &item), ResultOk);
        ASSERT_EQ(host->Values()->GetInteger(item, &read), ResultOk);
        EXPECT_EQ(read, method);
        EXPECT_TRUE(host->ReleaseHandle(options));
        EXPECT_FALSE(host->IsLive(options));
        // The bag held the only reference to its item, so releasing the bag takes the item along.
        EXPECT_FALSE(host->IsLive(item));
        // A second release of the same handle must report failure instead of reaching the freed
        // object.
        EXPECT_FALSE(host->ReleaseHandle(options));
    }
    HostHandle bare = host->MakeOptionBagWithoutMethod();
    EXPECT_TRUE(host->Items(bare).empty());
    HostHandle item = 0xAB;
    EXPECT_EQ(host->Bags()->GetItem(bare, 2, &item), ResultOk);
    EXPECT_EQ(item, 0u);
}

TEST(Utf8FromUtf16Test, ConvertsEveryRangeAndReplacesLoneSurrogates) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    // U+00E9 becomes two bytes, U+65E5 three, and U+1F600, stored as a surrogate pair, four. A
    // lone high or low surrogate becomes U+FFFD, bytes EF BF BD, and the text after it survives.
    // The literal before the letter a is split because the hex escape would otherwise swallow that
    // letter.
    const Case cases[] = {
        {u"LZH", "LZH"},
        {u"", ""},
        {u"\u00e9", "\xc3\xa9"},
        {u"\u65e5", "\xe6\x97\xa5"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string(1, static_cast<char16_t>(0xD800)) + u"a", "\xef\xbf\xbd" "a"},
        {std::u16string(1, static_cast<char16_t>(0xDC00)), "\xef\xbf\xbd"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::Utf8FromUtf16(c.in), c.out);
}

}  // namespace
