// The plug-in's module-wide state and the reference counts on both sides of the boundary:
// calls before start-up and after shut-down, repeated start-ups, the count the plug-in holds on
// the host module object, and the counts of coder objects, which start at 0.
#include <cstdint>

#include "Common/Helper/HostModule.h"

#include "PluginFixture.h"

namespace {

using host::ObjectKind;

class LifecycleState : public PluginFixture {};

// A host module object that records its destruction instead of freeing itself, so that a test
// can leave the plug-in the only reference to it. It offers no kind modules: start-up needs
// none (the collection then writes no information bag, which start-up does not report).
class WatchedHostModule final : public Common::Helper::HostModuleObject {
public:
    explicit WatchedHostModule(bool& destroyed) : destroyed(destroyed) {}
    ~WatchedHostModule() = default;
    void* DeletingDestructor(uint32_t) override {
        destroyed = true;
        return this;
    }

private:
    bool& destroyed;
};

TEST_F(LifecycleState, NothingIsReadyBeforeStartUpOrAfterShutDown) {
    auto expectNotReady = [&](const char* when) {
        HostHandle info = 0x77;
        CoderHandle coder = 0x77;
        EXPECT_EQ(api().QueryCollectionInfo(&info), ResultNotReady) << when;
        EXPECT_EQ(api().Create(&coder, 0, 0), ResultNotReady) << when;
        EXPECT_EQ(info, 0x77u) << when;
        EXPECT_EQ(coder, 0x77u) << when;
    };
    expectNotReady("before start-up");
    EXPECT_EQ(api().ShutDown(), ResultOk) << "shut-down without start-up does nothing";
    expectNotReady("after a shut-down without start-up");

    StartUp();
    EXPECT_EQ(api().ShutDown(), ResultOk);
    expectNotReady("after shut-down");

    // The plug-in can be started again and works as before.
    StartUp();
    HostHandle info = 0;
    EXPECT_EQ(api().QueryCollectionInfo(&info), ResultOk);
    EXPECT_NE(info, 0u);
    CoderHandle coder = MakeCoder();
    EXPECT_EQ(api().Release(coder), 0);
}

TEST_F(LifecycleState, StartUpHoldsOneReferenceOnTheHostModuleObject) {
    const int32_t own = hostRef().refCount;
    StartUp();
    EXPECT_EQ(hostRef().refCount, own + 1);
    StartUp();
    EXPECT_EQ(hostRef().refCount, own + 1) << "a second start-up with the same object adds nothing";
    EXPECT_EQ(api().ShutDown(), ResultOk);
    EXPECT_EQ(hostRef().refCount, own);
    EXPECT_EQ(api().ShutDown(), ResultOk);
    EXPECT_EQ(hostRef().refCount, own) << "a second shut-down gives nothing back twice";
}

// The plug-in takes the new reference before it gives the old one back: with the same object
// passed again, giving back first would destroy the object it is about to hold.
TEST_F(LifecycleState, SecondStartUpWithAModuleOnlyThePluginHoldsKeepsItAlive) {
    bool destroyed = false;
    WatchedHostModule module(destroyed);
    ASSERT_EQ(api().StartUp(&module), ResultOk);
    EXPECT_EQ(module.refCount, 1) << "the host holds no reference of its own";
    ASSERT_EQ(api().StartUp(&module), ResultOk);
    EXPECT_FALSE(destroyed) << "the second start-up destroyed the module it holds";
    EXPECT_EQ(module.refCount, 1);
    ASSERT_EQ(api().ShutDown(), ResultOk);
    EXPECT_TRUE(destroyed) << "shut-down gives the last reference back";
}

TEST_F(LifecycleState, SecondStartUpReplacesTheHostModuleAndKeepsTheCollection) {
    host::HostModuleRef other = host::MakeHostModule();
    const int32_t firstOwn = hostRef().refCount;
    const int32_t otherOwn = other->refCount;
    StartUp();
    HostHandle firstInfo = 0;
    ASSERT_EQ(api().QueryCollectionInfo(&firstInfo), ResultOk);

    ASSERT_EQ(api().StartUp(other.get()), ResultOk);
    EXPECT_EQ(hostRef().refCount, firstOwn);
    EXPECT_EQ(other->refCount, otherOwn + 1);
    // The collection is not made again: its information stays in the first host's bag.
    HostHandle info = 0;
    ASSERT_EQ(api().QueryCollectionInfo(&info), ResultOk);
    EXPECT_EQ(info, firstInfo);
    EXPECT_TRUE(hostRef().IsLive(firstInfo));
    EXPECT_EQ(other->LiveObjects(), 0u);

    // New property objects are made through the host module now held.
    CoderHandle coder = MakeCoder();
    HostHandle coderInfo = 0;
    ASSERT_EQ(api().QueryInfo(coder, &coderInfo), ResultOk);
    EXPECT_EQ(other->Items(coderInfo).size(), 6u);
    EXPECT_EQ(api().Release(coder), 0);

    EXPECT_EQ(api().ShutDown(), ResultOk);
    EXPECT_EQ(other->refCount, otherOwn);
}

TEST_F(LifecycleState, ShutDownGivesBackEveryHostReference) {
    StartUp();
    CoderHandle coder = MakeCoder();
    HostHandle coderInfo = 0;
    ASSERT_EQ(api().QueryInfo(coder, &coderInfo), ResultOk);
    const HostHandle options = hostRef().MakeOptionBag(5);
    CoderBufferInfo record = RecordWithExpectedSize(1);
    ASSERT_EQ(api().InitUncompress(coder, options, &record), ResultOk);
    ASSERT_EQ(api().InitCompress(coder, options, &record), ResultOk);
    // Released with both runs open: the object closes them and lets go of its bags.
    EXPECT_EQ(api().Release(coder), 0);
    EXPECT_EQ(hostRef().RefCount(options), 1);
    EXPECT_FALSE(hostRef().IsLive(coderInfo));
    EXPECT_EQ(api().ShutDown(), ResultOk);

    ASSERT_TRUE(hostRef().ReleaseHandle(options));
    EXPECT_EQ(hostRef().LiveObjects(), 0u) << "a host object the plug-in made or held is left over";
    for (ObjectKind kind : {ObjectKind::Bag, ObjectKind::Value, ObjectKind::List, ObjectKind::Array}) {
        const host::KindCallCounts& calls = hostRef().Calls(kind);
        EXPECT_EQ(calls.moduleAddRef, calls.moduleRelease) << "kind " << static_cast<int>(kind);
        EXPECT_EQ(calls.addRefObject, calls.releaseObject) << "kind " << static_cast<int>(kind);
    }
}

TEST_F(LifecycleState, CoderOutlivingShutDownKeepsItsBoundBagsAndCannotBindNewOnes) {
    StartUp();
    CoderHandle coder = MakeCoder();
    HostHandle coderInfo = 0;
    ASSERT_EQ(api().QueryInfo(coder, &coderInfo), ResultOk);
    ASSERT_EQ(api().ShutDown(), ResultOk);

    HostHandle again = 0;
    EXPECT_EQ(api().QueryInfo(coder, &again), ResultOk);
    EXPECT_EQ(again, coderInfo);
    EXPECT_TRUE(hostRef().IsLive(coderInfo));

    // The option proxies were never bound, and without a host module they cannot bind: the
    // run stays closed.
    const HostHandle options = hostRef().MakeOptionBag(6);
    CoderBufferInfo record = RecordWithExpectedSize(1);
    EXPECT_EQ(api().InitUncompress(coder, options, &record), ResultNoHostObject);
    uint8_t out[16];
    uint32_t produced = 0;
    EXPECT_EQ(api().UncompressBuffer(coder, out, sizeof out, &produced), ResultNotReady);
    EXPECT_EQ(api().FinalUncompress(coder), ResultNotReady);

    EXPECT_EQ(api().Release(coder), 0);
    EXPECT_FALSE(hostRef().IsLive(coderInfo));
    hostRef().ReleaseHandle(options);
}

TEST_F(LifecycleState, CoderCountsStartAtZeroAndTheReleaseToZeroDestroys) {
    StartUp();
    CoderHandle coder = 0;
    ASSERT_EQ(api().Create(&coder, 0, 0), ResultOk);
    ASSERT_NE(coder, 0u);
    EXPECT_EQ(api().AddRef(coder), 1);
    EXPECT_EQ(api().AddRef(coder), 2);
    EXPECT_EQ(api().Release(coder), 1);
    // Still alive: its information can be read.
    HostHandle info = 0;
    EXPECT_EQ(api().QueryInfo(coder, &info), ResultOk);
    EXPECT_TRUE(hostRef().IsLive(info));
    EXPECT_EQ(api().Release(coder), 0);
    EXPECT_FALSE(hostRef().IsLive(info)) << "the last release destroys the object and its bag";
}

TEST_F(LifecycleState, ReleaseBelowZeroDestroysNothing) {
    StartUp();
    CoderHandle coder = 0;
    ASSERT_EQ(api().Create(&coder, 0, 0), ResultOk);
    // A new object has count 0: releasing it goes below zero and keeps it.
    EXPECT_EQ(static_cast<uint32_t>(api().Release(coder)), 0xFFFFFFFFu);
    EXPECT_EQ(api().AddRef(coder), 0);
    HostHandle info = 0;
    EXPECT_EQ(api().QueryInfo(coder, &info), ResultOk);
    EXPECT_EQ(api().AddRef(coder), 1);
    EXPECT_EQ(api().Release(coder), 0);
    EXPECT_FALSE(hostRef().IsLive(info));
}

TEST_F(LifecycleState, EachCreateGivesADistinctObject) {
    StartUp();
    CoderHandle a = MakeCoder();
    CoderHandle b = MakeCoder();
    EXPECT_NE(a, b);
    HostHandle infoA = 0;
    HostHandle infoB = 0;
    ASSERT_EQ(api().QueryInfo(a, &infoA), ResultOk);
    ASSERT_EQ(api().QueryInfo(b, &infoB), ResultOk);
    EXPECT_NE(infoA, infoB);
    EXPECT_EQ(api().Release(a), 0);
    EXPECT_TRUE(hostRef().IsLive(infoB));
    EXPECT_EQ(api().Release(b), 0);
}

}  // namespace
