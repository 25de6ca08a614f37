// Faults in the host's object lifetimes: stale or unknown handles reaching freed objects,
// objects freed while a bag or value still refers to them, kind modules destroyed by a
// plug-in's Release, and counts that go astray. Everything is driven through the kind
// modules' virtual operations, as the plug-in calls them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/HostObjects.h"

namespace {

using Common::Helper::ValueTypeBag;
using Common::Helper::ValueTypeNumber;
using host::HostModuleRef;
using host::MakeHostModule;
using host::ObjectKind;

// Follows the reference counts of bags, values and modules through the operations a plug-in calls,
// and checks after each step whether a handle is still live. Both helpers return objects with
// count 0, so every reference in a test is one that the test or a container took explicitly. An
// object goes when its count falls from 1 to 0, and containers hold what they store, so freeing a
// bag can free its items in turn.
class HostObjectLifetime : public ::testing::Test {
protected:
    HostHandle NewBag() {
        HostHandle h = 0;
        Common::Variant::CreateParam param;
        param.kind = 1;
        EXPECT_EQ(host->Bags()->Create(&h, &param), ResultOk);
        EXPECT_NE(h, 0u);
        return h;
    }
    HostHandle NewValue(int32_t number) {
        HostHandle h = 0;
        EXPECT_EQ(host->Values()->Create(&h, nullptr), ResultOk);
        EXPECT_EQ(host->Values()->SetValue(h, ValueTypeNumber, &number, 4), ResultOk);
        return h;
    }

    HostModuleRef host = MakeHostModule();
};

// Count 0 after creation does not mean dead: the object is live and usable, and only a release
// from 1 frees it.
TEST_F(HostObjectLifetime, NewObjectsHaveDistinctHandlesAndNoReferenceUntilTaken) {
    HostHandle a = NewBag();
    HostHandle b = NewBag();
    HostHandle v = NewValue(7);  // usable before any reference
    EXPECT_NE(a, b);
    EXPECT_NE(b, v);
    for (HostHandle h : {a, b, v}) {
        EXPECT_TRUE(host->IsLive(h));
        EXPECT_EQ(host->RefCount(h), 0);
    }
    int32_t n = 0;
    EXPECT_EQ(host->Values()->GetInteger(v, &n), ResultOk);
    EXPECT_EQ(n, 7);
}

TEST_F(HostObjectLifetime, ReleaseFromOneFreesAndLaterUseOfTheHandleIsRefused) {
    HostHandle bag = NewBag();
    HostHandle value = NewValue(1);
    ASSERT_EQ(host->Bags()->AddRefObject(bag), ResultOk);
    ASSERT_EQ(host->Bags()->AddRefObject(bag), ResultOk);
    EXPECT_EQ(host->RefCount(bag), 2);
    EXPECT_EQ(host->Bags()->ReleaseObject(bag), ResultOk);
    EXPECT_TRUE(host->IsLive(bag));
    EXPECT_EQ(host->Bags()->ReleaseObject(bag), ResultOk);
    EXPECT_FALSE(host->IsLive(bag));
    // RefCount gives -1 for a handle that is not live, which sets it apart from the 0 of a new
    // object.
    EXPECT_EQ(host->RefCount(bag), -1);

    // Every operation on the stale handle fails without touching anything.
    HostHandle out = 0xDEAD;
    EXPECT_FALSE(Succeeded(host->Bags()->AddRefObject(bag)));
    EXPECT_FALSE(Succeeded(host->Bags()->ReleaseObject(bag)));
    EXPECT_FALSE(Succeeded(host->Bags()->GetItem(bag, 2, &out)));
    // A refused GetItem leaves the caller's variable alone, unlike a missing item in a live bag,
    // which reads as 0.
    EXPECT_EQ(out, 0xDEADu);
    EXPECT_FALSE(Succeeded(host->Bags()->SetItem(bag, 2, value)));
    EXPECT_EQ(host->RefCount(value), 0) << "a refused SetItem must not take a reference";
    // A new object never gets the old handle back.
    EXPECT_NE(NewBag(), bag);
}

// Covers handles that never existed, handle 0, null out pointers and live handles of the other
// kind. The last group matters because bags and values share one range of handles, so existence
// alone is not enough.
TEST_F(HostObjectLifetime, UnknownOrWrongKindHandlesAreRefusedByEveryOperation) {
    HostHandle bag = NewBag();
    HostHandle value = NewValue(3);
    const HostHandle unknown = 0x7FFF1234;
    int32_t number = 5;
    int32_t n = -9;
    HostHandle out = 0;
    struct Case {
        const char* what;
        std::function<CoderResult()> call;
    };
    const std::vector<Case> cases = {
        {"AddRefObject unknown", [&] { return host->Bags()->AddRefObject(unknown); }},
        {"ReleaseObject unknown", [&] { return host->Values()->ReleaseObject(unknown); }},
        {"ReleaseObject 0", [&] { return host->Bags()->ReleaseObject(0); }},
        {"GetItem on a value", [&] { return host->Bags()->GetItem(value, 2, &out); }},
        {"GetItem null out", [&] { return host->Bags()->GetItem(bag, 2, nullptr); }},
        {"SetItem unknown value", [&] { return host->Bags()->SetItem(bag, 2, unknown); }},
        {"SetItem value 0", [&] { return host->Bags()->SetItem(bag, 2, 0); }},
        {"SetItem bag as value", [&] { return host->Bags()->SetItem(bag, 2, bag); }},
        {"SetValue on a bag", [&] { return host->Values()->SetValue(bag, ValueTypeNumber, &number, 4); }},
        {"SetValue unknown", [&] { return host->Values()->SetValue(unknown, ValueTypeNumber, &number, 4); }},
        {"GetInteger on a bag", [&] { return host->Values()->GetInteger(bag, &n); }},
        {"GetInteger null out", [&] { return host->Values()->GetInteger(value, nullptr); }},
        {"value module AddRefObject on a bag", [&] { return host->Values()->AddRefObject(bag); }},
        {"bag module ReleaseObject on a value", [&] { return host->Bags()->ReleaseObject(value); }},
        {"Create null out", [&] { return host->Bags()->Create(nullptr, nullptr); }},
    };
    for (const Case& c : cases) EXPECT_FALSE(Succeeded(c.call())) << c.what;
    // The preset survives both refused reads. The counts and the empty bag below show that the
    // refused calls left no partial effect either.
    EXPECT_EQ(n, -9);
    EXPECT_EQ(host->RefCount(bag), 0);
    EXPECT_EQ(host->RefCount(value), 0);
    EXPECT_TRUE(host->Items(bag).empty());
}

// Handle 0 is treated unevenly on purpose of the protocol: taking a reference on it succeeds and
// does nothing, while releasing it is refused.
TEST_F(HostObjectLifetime, AddRefObjectOfZeroDoesNothingAndReleaseBelowZeroIsRefused) {
    size_t before = host->LiveObjects();
    EXPECT_EQ(host->Bags()->AddRefObject(0), ResultOk);
    EXPECT_EQ(host->Values()->AddRefObject(0), ResultOk);
    EXPECT_EQ(host->LiveObjects(), before);

    HostHandle value = NewValue(1);
    // Refusing at 0 keeps the count from reaching -1 and keeps the object live.
    EXPECT_FALSE(Succeeded(host->Values()->ReleaseObject(value))) << "never referenced";
    EXPECT_TRUE(host->IsLive(value));
    EXPECT_EQ(host->RefCount(value), 0);
}

TEST_F(HostObjectLifetime, BagKeepsItsItemsAliveUntilItGoes) {
    // The plug-in's pattern: make bag and value, take a reference on each, store the value,
    // drop the value's reference at once, later drop the bag's.
    HostHandle bag = NewBag();
    host->Bags()->AddRefObject(bag);
    HostHandle value = NewValue(42);
    host->Values()->AddRefObject(value);
    ASSERT_EQ(host->Bags()->SetItem(bag, 0, value), ResultOk);
    // The count goes from 1 to 2 when the bag stores the value and back to 1 here, so the bag is
    // now the only holder.
    host->Values()->ReleaseObject(value);
    ASSERT_TRUE(host->IsLive(value));
    EXPECT_EQ(host->RefCount(value), 1);

    HostHandle got = 0;
    ASSERT_EQ(host->Bags()->GetItem(bag, 0, &got), ResultOk);
    EXPECT_EQ(got, value);
    int32_t n = 0;
    EXPECT_EQ(host->Values()->GetInteger(got, &n), ResultOk);
    EXPECT_EQ(n, 42);

    // The bag falls from 1 to 0 and gives up its item, whose count falls from 1 to 0 as well.
    host->Bags()->ReleaseObject(bag);
    EXPECT_FALSE(host->IsLive(bag));
    EXPECT_FALSE(host->IsLive(value));
}

// Holds form a chain: the outer bag holds the holder value, and that value holds the sub-bag.
// Cutting the first link must free both.
TEST_F(HostObjectLifetime, BagValueKeepsTheSubBagAliveAndReplacementReleasesTheOld) {
    HostHandle outer = NewBag();
    host->Bags()->AddRefObject(outer);
    HostHandle sub = NewBag();
    host->Bags()->AddRefObject(sub);
    HostHandle holder = 0;
    host->Values()->Create(&holder, nullptr);
    ASSERT_EQ(host->Values()->SetValue(holder, ValueTypeBag, &sub, 4), ResultOk);
    ASSERT_EQ(host->Bags()->SetItem(outer, 10, holder), ResultOk);
    // The sub-bag drops from 2 to 1, leaving the holder value as its only owner.
    host->Bags()->ReleaseObject(sub);  // the plug-in's temporary proxy goes
    ASSERT_TRUE(host->IsLive(sub));
    ASSERT_EQ(host->Items(outer).size(), 1u);
    EXPECT_EQ(host->Items(outer)[0].bag, sub);

    // Storing another value under the same key drops the old one, and with it the sub-bag.
    HostHandle replacement = NewValue(9);
    // The holder never got a reference from the test, so the outer bag's was the only one and the
    // replacement frees it.
    ASSERT_EQ(host->Bags()->SetItem(outer, 10, replacement), ResultOk);
    EXPECT_FALSE(host->IsLive(holder));
    EXPECT_FALSE(host->IsLive(sub));

    // A value that switches from a bag to a number lets go of the bag.
    HostHandle sub2 = NewBag();
    HostHandle switching = NewValue(0);
    host->Values()->AddRefObject(switching);
    host->Values()->SetValue(switching, ValueTypeBag, &sub2, 4);
    int32_t number = 1;
    // The sub-bag began at 0 and the value raised it to 1, so giving it up here brings it to 0 and
    // frees it.
    host->Values()->SetValue(switching, ValueTypeNumber, &number, 4);
    EXPECT_FALSE(host->IsLive(sub2));
}

// Under the same key the old and the new value are one object with count 1. Dropping the old
// reference before taking the new would reach 0 and free the object that is about to be stored.
TEST_F(HostObjectLifetime, StoringTheSameValueAgainUnderItsKeyKeepsItAlive) {
    HostHandle bag = NewBag();
    host->Bags()->AddRefObject(bag);
    HostHandle value = NewValue(5);
    ASSERT_EQ(host->Bags()->SetItem(bag, 2, value), ResultOk);
    ASSERT_EQ(host->Bags()->SetItem(bag, 2, value), ResultOk);
    EXPECT_TRUE(host->IsLive(value));
    EXPECT_EQ(host->RefCount(value), 1);
    EXPECT_EQ(host->Items(bag).size(), 1u);
}

// The module object keeps its own reference on each kind module, so balanced AddRef and Release
// calls from a plug-in move the count between 1 and 2 and never reach 0.
TEST_F(HostObjectLifetime, PluginReleaseOfAKindModuleNeverDestroysIt) {
    Common::Helper::BagModule* bags = host->Bags();
    ASSERT_EQ(bags->refCount, 1) << "held by the module object";
    // A proxy binds (AddRef) and unbinds (Release) as often as it likes.
    EXPECT_EQ(bags->AddRef(), 2);
    EXPECT_EQ(bags->Release(), 1);
    // Calls on the module itself are counted apart from AddRefObject and ReleaseObject, which act
    // on the objects it manages.
    EXPECT_EQ(host->Calls(ObjectKind::Bag).moduleAddRef, 1u);
    EXPECT_EQ(host->Calls(ObjectKind::Bag).moduleRelease, 1u);
    HostHandle h = NewBag();  // still a working module
    EXPECT_TRUE(host->IsLive(h));
    for (Common::ReferenceCounter* kind : {static_cast<Common::ReferenceCounter*>(host->listModule),
                                           static_cast<Common::ReferenceCounter*>(host->arrayModule),
                                           static_cast<Common::ReferenceCounter*>(host->valueModule)}) {
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->refCount, 1);
    }
}

TEST(HostModuleLifetime, KindModuleHeldByThePluginOutlivesTheModuleObject) {
    // A plug-in that keeps a kind module bound after the host let go of everything else must
    // still be able to use it and give it back (the sanitizer build catches a use after free).
    Common::Helper::ValueModule* values = nullptr;
    HostHandle value = 0;
    {
        HostModuleRef host = MakeHostModule();
        values = host->Values();
        // This hold must be taken inside the block, while the module object still keeps the kind
        // module alive.
        values->AddRef();
        ASSERT_EQ(values->Create(&value, nullptr), ResultOk);
        values->AddRefObject(value);
    }
    int32_t number = 3;
    // The module object is gone by now, so the value and whatever its module needs to find it must
    // not depend on it.
    EXPECT_EQ(values->SetValue(value, ValueTypeNumber, &number, 4), ResultOk);
    EXPECT_EQ(values->ReleaseObject(value), ResultOk);
    // The count was 2 inside the block and fell to 1 when the module object let go, so this
    // release is the last and returns 0.
    EXPECT_EQ(values->Release(), 0);
}

TEST(HostModuleLifetime, ModuleObjectIsCountedAndDestroyedThroughTheProtocol) {
    host::HostModule* module = host::HostModule::Make();
    // Make returns an object that nobody holds yet; the caller must take the first reference, or
    // no Release can destroy it.
    EXPECT_EQ(module->refCount, 0);
    EXPECT_EQ(module->AddRef(), 1);
    EXPECT_EQ(module->AddRef(), 2);  // a plug-in's hold
    EXPECT_EQ(module->Release(), 1);
    EXPECT_EQ(module->Release(), 0);  // destroyed here; the sanitizer build checks the rest
}

TEST(HostModuleOptionsTest, SwitchedOffKindModulesAreNull) {
    struct Case {
        host::HostModuleOptions options;
        bool bag, value, list, array;
    };
    // The first two switches are bag and value, in that order, as the first two rows show by
    // turning off one each.
    const Case cases[] = {
        {{false, true, true, true}, false, true, true, true},
        {{true, false, true, true}, true, false, true, true},
        {{false, false, false, false}, false, false, false, false},
    };
    for (const Case& c : cases) {
        HostModuleRef host = MakeHostModule(c.options);
        EXPECT_EQ(host->bagModule != nullptr, c.bag);
        EXPECT_EQ(host->valueModule != nullptr, c.value);
        EXPECT_EQ(host->listModule != nullptr, c.list);
        EXPECT_EQ(host->arrayModule != nullptr, c.array);
    }
}

// Counts and trace record what a plug-in calls through the modules' operations, not what the host
// does inside itself. Only then can a test tell a plug-in's own release from one that follows when
// a bag is freed.
TEST_F(HostObjectLifetime, CallsAreCountedPerKindAndReset) {
    HostHandle bag = NewBag();
    HostHandle value = NewValue(1);
    host->Bags()->AddRefObject(bag);
    host->Bags()->SetItem(bag, 1, value);
    HostHandle got = 0;
    host->Bags()->GetItem(bag, 1, &got);
    int32_t n = 0;
    host->Values()->GetInteger(value, &n);
    // Frees the bag and, through it, the value. Only the bag's release is a call, so the value's
    // count of releases stays 0.
    host->Bags()->ReleaseObject(bag);
    const host::KindCallCounts& bags = host->Calls(ObjectKind::Bag);
    const host::KindCallCounts& values = host->Calls(ObjectKind::Value);
    EXPECT_EQ(bags.create, 1u);
    EXPECT_EQ(bags.addRefObject, 1u);
    EXPECT_EQ(bags.setItem, 1u);
    EXPECT_EQ(bags.getItem, 1u);
    EXPECT_EQ(bags.releaseObject, 1u);
    EXPECT_EQ(values.create, 1u);
    // The one SetValue comes from the NewValue helper, which calls the module as a plug-in would.
    EXPECT_EQ(values.setValue, 1u);
    EXPECT_EQ(values.getInteger, 1u);
    EXPECT_EQ(values.releaseObject, 0u) << "releases by the bag itself are not plug-in calls";
    host->ResetCalls();
    EXPECT_EQ(host->Calls(ObjectKind::Bag).create, 0u);
    EXPECT_TRUE(host->CallTrace().empty());

    // The trace keeps the order: a proxy letting go gives back its object, then its module.
    HostHandle kept = NewBag();
    host->Bags()->AddRef();
    host->Bags()->AddRefObject(kept);
    // Clears the setup calls, so that the trace holds just the two releases that follow.
    host->ResetCalls();
    host->Bags()->ReleaseObject(kept);
    host->Bags()->Release();
    // Calls on the module itself carry handle 0, since they concern no single object.
    const std::vector<host::HostCall> expected = {
        {ObjectKind::Bag, host::HostOperation::ReleaseObject, kept},
        {ObjectKind::Bag, host::HostOperation::ModuleRelease, 0},
    };
    EXPECT_EQ(host->CallTrace(), expected);
    // Needed because the helper check below expects counts of 0.
    host->ResetCalls();
    // Host-side helpers are not counted as calls.
    HostHandle options = host->MakeOptionBag(5);
    EXPECT_EQ(host->Calls(ObjectKind::Bag).create, 0u);
    EXPECT_EQ(host->Calls(ObjectKind::Value).setValue, 0u);
    EXPECT_TRUE(host->ReleaseHandle(options));
}

}  // namespace
