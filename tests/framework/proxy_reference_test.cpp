// The property proxies' references on both kinds of host things: the kind modules they bind
// to and the host objects they stand for. A reference taken twice or given back twice would
// free a host object under the host's feet or keep it forever; a call sent without a module
// would crash. Each case counts the calls the host received.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Common/Helper/CoderInfo.h"
#include "Common/Helper/CompressOption.h"
#include "Common/Variant/Property.h"
#include "Common/Variant/PropertyArray.h"
#include "Common/Variant/PropertyList.h"
#include "Common/Variant/PropertyValue.h"
#include "HeldHostFixture.h"

namespace {

using Common::Helper::CoderInfo;
using Common::Helper::CompressOption;
using Common::Variant::CreateParam;
using Common::Variant::Property;
using host::ObjectKind;

class ProxyReference : public HeldHostFixture {
protected:
    const host::KindCallCounts& Bags() { return hostRef().Calls(ObjectKind::Bag); }
    const host::KindCallCounts& Values() { return hostRef().Calls(ObjectKind::Value); }
    // The plug-in is shut down before hostModule is replaced, so that it lets go of the old host
    // module while that still exists. The counters are cleared last, which keeps calls made during
    // start-up out of a case's numbers. Proxies meant for the new host have to be bound after this
    // call.
    void Restart(const host::HostModuleOptions& options) {
        Coder_ShutDown();
        hostModule = host::MakeHostModule(options);
        ASSERT_EQ(Coder_StartUp(hostModule.get()), ResultOk);
        hostModule->ResetCalls();
    }
    // Keeps the order in which the host lists the items, so a case can check which item was put in
    // first.
    static std::vector<uint32_t> Keys(const std::vector<host::ItemView>& items) {
        std::vector<uint32_t> keys;
        for (const auto& item : items) keys.push_back(item.key);
        return keys;
    }
};

TEST_F(ProxyReference, BoundProxyTakesOneReferenceOfEachKindAndGivesBothBack) {
    HostHandle bag = 0;
    {
        // The proxy lives in a block of its own because its destructor is what gives the
        // references back; the checks after the block need it to have run.
        Property proxy;
        CreateParam param;
        param.kind = 1;
        ASSERT_EQ(proxy.EnsureObject(&param), ResultOk);
        bag = proxy.objectHandle;
        ASSERT_NE(bag, 0u);
        // The proxy's own reference is the only one, so the bag dies with the proxy.
        EXPECT_EQ(hostRef().RefCount(bag), 1);
        EXPECT_EQ(Bags().moduleAddRef, 1u);

        // A proxy that already has an object asks the host for nothing.
        hostRef().ResetCalls();
        EXPECT_EQ(proxy.EnsureObject(&param), ResultOk);
        EXPECT_EQ(proxy.SetModule(proxy.module), ResultOk);
        EXPECT_EQ(Bags().create, 0u);
        EXPECT_EQ(Bags().addRefObject, 0u);
        EXPECT_EQ(Bags().moduleAddRef, 0u);
        EXPECT_EQ(Bags().moduleRelease, 0u);
    }
    // The counters were cleared inside the block, so these single calls come from the destructor
    // alone.
    EXPECT_EQ(Bags().releaseObject, 1u);
    EXPECT_EQ(Bags().moduleRelease, 1u);
    EXPECT_FALSE(hostRef().IsLive(bag));
}

TEST_F(ProxyReference, AttachingZeroLeavesTheProxyWithoutObject) {
    CompressOption options;
    // Handle 0 is passed on to the host and the attach still succeeds; the proxy is then bound to
    // its module but has no object.
    EXPECT_EQ(options.AttachObject(0), ResultOk);
    EXPECT_EQ(options.objectHandle, 0u);
    EXPECT_EQ(Bags().addRefObject, 1u) << "AddRefObject is called with 0";
    hostRef().ResetCalls();
    // With no object, GetMethod answers 0 by itself, and the cleared counters show that neither
    // the bag nor the value module was asked.
    EXPECT_EQ(options.GetMethod(), 0);
    EXPECT_EQ(Bags().getItem, 0u);
    EXPECT_EQ(Values().getInteger, 0u);
    options.DetachObject();
    EXPECT_EQ(Bags().releaseObject, 0u) << "no object, nothing to give back";
}

TEST_F(ProxyReference, AttachReplacesTheObjectAndKeepsTheModule) {
    const HostHandle first = hostRef().MakeOptionBag(4);
    const HostHandle second = hostRef().MakeOptionBag(5);
    {
        CompressOption options;
        ASSERT_EQ(options.AttachObject(first), ResultOk);
        EXPECT_EQ(options.GetMethod(), 4);
        ASSERT_EQ(options.AttachObject(second), ResultOk);
        EXPECT_EQ(options.GetMethod(), 5);
        // Back to the test's own reference: attaching the second bag gave back what the proxy held
        // on the first. The second has 2, the test's and the proxy's.
        EXPECT_EQ(hostRef().RefCount(first), 1);
        EXPECT_EQ(hostRef().RefCount(second), 2);
        options.DetachObject();
        EXPECT_EQ(hostRef().RefCount(second), 1);
        // Detaching gives back the object only. The module stays bound, with its single reference,
        // until the proxy is destroyed at the end of the block.
        EXPECT_NE(options.module, nullptr);
        EXPECT_EQ(Bags().moduleAddRef, 1u);
        EXPECT_EQ(Bags().moduleRelease, 0u);
    }
    EXPECT_EQ(Bags().moduleRelease, 1u);
    // GetMethod's temporary value proxies gave back what they took.
    EXPECT_EQ(Values().addRefObject, Values().releaseObject);
    // Equal counts rather than fixed numbers, because each GetMethod call binds a value proxy of
    // its own and the case does not depend on how many there were.
    EXPECT_EQ(Values().moduleAddRef, Values().moduleRelease);
    hostRef().ReleaseHandle(first);
    hostRef().ReleaseHandle(second);
}

TEST_F(ProxyReference, SwitchingModulesLetsGoOfTheOldObjectAndModule) {
    // Declared before the proxy, so it is destroyed after it and the proxy's destructor never
    // meets a module that is already gone.
    host::HostModuleRef other = host::MakeHostModule();
    Property proxy;
    CreateParam param;
    param.kind = 1;
    ASSERT_EQ(proxy.EnsureObject(&param), ResultOk);
    const HostHandle bag = proxy.objectHandle;

    // The order inside SetModule matters: a handle belongs to the host that made it, so the old
    // object must be released while the old module is still bound. The handle is then cleared, or
    // the new module would be asked about an object it does not know.
    EXPECT_EQ(proxy.SetModule(other->Bags()), ResultOk);
    EXPECT_FALSE(hostRef().IsLive(bag)) << "the old object is released through the old module";
    EXPECT_EQ(proxy.objectHandle, 0u);
    EXPECT_EQ(Bags().moduleAddRef, Bags().moduleRelease) << "the old module is given back";
    EXPECT_EQ(other->Calls(ObjectKind::Bag).moduleAddRef, 1u);
    // With the handle cleared, EnsureObject makes a new bag, this time through the other host.
    ASSERT_EQ(proxy.EnsureObject(&param), ResultOk);
    EXPECT_TRUE(other->IsLive(proxy.objectHandle));

    // Resetting lets go of the object as well as the module while the proxy itself lives on, which
    // is why the other host has no live object left.
    EXPECT_EQ(proxy.ResetModule(), ResultOk);
    EXPECT_EQ(proxy.module, nullptr);
    EXPECT_EQ(other->LiveObjects(), 0u);
    EXPECT_EQ(other->Calls(ObjectKind::Bag).moduleRelease, 1u);
}

TEST_F(ProxyReference, EachKindBindsToItsOwnModule) {
    Common::Variant::PropertyValue value;
    Common::Variant::PropertyList list;
    Common::Variant::PropertyArray array;
    Property bag;
    for (Common::Variant::ObjectBase* proxy :
         std::vector<Common::Variant::ObjectBase*>{&value, &list, &array, &bag}) {
        // Attaching 0 is enough to make a proxy look up and bind its kind's module, so no host
        // object is needed for this check.
        EXPECT_EQ(proxy->AttachObject(0), ResultOk);
    }
    EXPECT_EQ(value.module, hostRef().valueModule);
    EXPECT_EQ(list.module, hostRef().listModule);
    EXPECT_EQ(array.module, hostRef().arrayModule);
    EXPECT_EQ(bag.module, hostRef().bagModule);
    EXPECT_FALSE(list.IsSupported(1));
    for (ObjectKind kind : {ObjectKind::Bag, ObjectKind::Value, ObjectKind::List, ObjectKind::Array}) {
        EXPECT_EQ(hostRef().Calls(kind).moduleAddRef, 1u) << static_cast<int>(kind);
    }
}

TEST_F(ProxyReference, WithoutKindModuleNothingIsSentToTheHost) {
    // No host module held at all.
    Coder_ShutDown();
    {
        Property bag;
        // The setter would have to bind a module and make a bag first. It stops at the binding,
        // and the same result is returned and kept in lastResult.
        EXPECT_EQ(bag.SetNumberItem(1), ResultNoHostObject);
        EXPECT_EQ(bag.lastResult, ResultNoHostObject);
        EXPECT_EQ(bag.module, nullptr);
        CompressOption options;
        // The handle is not stored when the module cannot be bound. Otherwise the destructor would
        // later have an object to release and no module to do it through.
        EXPECT_EQ(options.AttachObject(5), ResultNoHostObject);
        EXPECT_EQ(options.objectHandle, 0u);
        EXPECT_EQ(options.GetMethod(), 0);
    }
    EXPECT_EQ(hostRef().LiveObjects(), 0u);
    EXPECT_EQ(Bags().moduleAddRef, 0u);

    // A host module without a value module: the bag is made, its item cannot be.
    host::HostModuleOptions noValues;
    noValues.valueModule = false;
    Restart(noValues);
    // Made after Restart, so it binds to the host without a value module.
    Property bag;
    EXPECT_EQ(bag.SetNumberItem(1), ResultNoHostObject);
    // The bag is made before the value, so a failure on the value leaves the proxy with an empty
    // bag; nothing is rolled back.
    EXPECT_NE(bag.objectHandle, 0u);
    EXPECT_TRUE(hostRef().Items(bag.objectHandle).empty());

    const HostHandle options = hostRef().MakeOptionBag(6);
    CompressOption reader;
    ASSERT_EQ(reader.AttachObject(options), ResultOk);
    // A method of 0 can mean that nothing could be read, and lastResult tells why. Here the bag is
    // bound, but the value proxy finds no module.
    EXPECT_EQ(reader.GetMethod(), 0);
    EXPECT_EQ(reader.lastResult, ResultNoHostObject);
    // Gives back the proxy's reference first, so the release below drops the last one.
    reader.DetachObject();
    hostRef().ReleaseHandle(options);
}

TEST_F(ProxyReference, BagItemWithoutSubBagObjectIsRefusedBeforeAnythingIsMade) {
    const size_t liveBefore = hostRef().LiveObjects();
    Property bag;
    Property unbound;
    // The sub-bag's handle is checked before the outer bag is made. If the order were reversed, a
    // refused call would leave an empty bag in the host and a handle in the proxy.
    EXPECT_EQ(bag.SetBagItem(4, unbound), ResultUnboundObject);
    EXPECT_EQ(bag.lastResult, ResultUnboundObject);
    EXPECT_EQ(bag.objectHandle, 0u);
    EXPECT_EQ(hostRef().LiveObjects(), liveBefore);
    EXPECT_EQ(Bags().create + Values().create, 0u);
}

TEST_F(ProxyReference, NewBagsGetTheirSubBagBeforeTheFirstItem) {
    CoderInfo info;
    ASSERT_EQ(info.SetNumberItem(7), ResultOk);
    // Key 10 comes before 0 because the sub-bag is put in while the bag is being made, before the
    // item that caused its making. The compression options do the same with key 3, and a plain
    // Property adds nothing.
    EXPECT_EQ(Keys(hostRef().Items(info.objectHandle)), (std::vector<uint32_t>{10, 0}));

    CompressOption options;
    ASSERT_EQ(options.SetNumberItem(7), ResultOk);
    EXPECT_EQ(Keys(hostRef().Items(options.objectHandle)), (std::vector<uint32_t>{3, 0}));

    Property plain;
    ASSERT_EQ(plain.SetZeroItem(9), ResultOk);
    EXPECT_EQ(Keys(hostRef().Items(plain.objectHandle)), (std::vector<uint32_t>{9}));

    // Items of an existing bag add no second sub-bag.
    ASSERT_EQ(info.SetTextItem(1, u"x"), ResultOk);
    EXPECT_EQ(Keys(hostRef().Items(info.objectHandle)), (std::vector<uint32_t>{10, 0, 1}));
}

TEST_F(ProxyReference, MethodReadFromAStaleBagIsZero) {
    HostHandle options = hostRef().MakeOptionBag(6);
    CompressOption reader;
    ASSERT_EQ(reader.AttachObject(options), ResultOk);
    // The host destroys the bag behind the proxy's back (two drops: its own and the proxy's).
    hostRef().ReleaseHandle(options);
    // The count was 2 after the attach, so the first drop leaves 1 and this one destroys the bag.
    // The reader still has the handle.
    hostRef().ReleaseHandle(options);
    ASSERT_FALSE(hostRef().IsLive(options));
    // The failed host call becomes the plain number 0 for the caller; the failure itself can only
    // be seen in lastResult.
    EXPECT_EQ(reader.GetMethod(), 0);
    EXPECT_FALSE(Succeeded(reader.lastResult));
}

// A value module that writes a number and reports failure, as a host may on a value it
// cannot convert; everything else goes to the real host's value module.
class UnreadableValues final : public Common::Helper::ValueModule {
public:
    // The real module is borrowed without a reference, so it has to outlive this object.
    explicit UnreadableValues(Common::Helper::ValueModule* real) : real(real) {}
    void* DeletingDestructor(uint32_t flags) override { return Common::DestroyObject(this, flags); }
    CoderResult Create(HostHandle* out, CreateParam* param) override { return real->Create(out, param); }
    CoderResult AddRefObject(HostHandle object) override { return real->AddRefObject(object); }
    CoderResult ReleaseObject(HostHandle object) override { return real->ReleaseObject(object); }
    CoderResult SetValue(HostHandle value, uint32_t typeCode, const void* cell, uint32_t size) override {
        return real->SetValue(value, typeCode, cell, size);
    }
    // The number written is a supported method on purpose: a caller that ignored the failing
    // result would go on with a believable 6 instead of 0.
    CoderResult GetInteger(HostHandle, int32_t* out) override {
        *out = 6;
        return ResultInvalidArgument;
    }
    Common::Helper::ValueModule* real;
};

// A host module whose kind modules are set by hand, so that a case can pair the real bag module
// with a value module of its own.
class SplitHostModule final : public Common::Helper::HostModuleObject {
public:
    void* DeletingDestructor(uint32_t flags) override { return Common::DestroyObject(this, flags); }
};

TEST_F(ProxyReference, MethodIsZeroWhenTheHostCannotReadTheValue) {
    const HostHandle options = hostRef().MakeOptionBag(6);
    UnreadableValues values(hostRef().Values());
    values.AddRef();  // owned here, never destroyed by a Release
    SplitHostModule split;
    // As with values, this reference belongs to the test. The object is on the stack, and without
    // it the plug-in's release at shut-down would take the count to 0 and destroy it.
    split.AddRef();
    // The bag was made by the real host, so its handle only makes sense to that host's bag module.
    split.bagModule = hostRef().Bags();
    split.valueModule = &values;
    Coder_ShutDown();
    ASSERT_EQ(Coder_StartUp(&split), ResultOk);
    {
        // The block ends the reader before shut-down, so its references are already given back
        // when the counts are checked.
        CompressOption reader;
        ASSERT_EQ(reader.AttachObject(options), ResultOk);
        EXPECT_EQ(reader.GetMethod(), 0) << "a number the host reported as unread is not used";
    }
    // Must come before split goes out of scope, because the plug-in holds a reference on it from
    // start-up. After this, only the test's own count of 1 is left on both objects.
    Coder_ShutDown();
    EXPECT_EQ(values.refCount, 1);
    EXPECT_EQ(split.refCount, 1);
    hostRef().ReleaseHandle(options);
}

}  // namespace
