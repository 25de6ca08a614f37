// The counting and initialization protocol of the framework's base classes, where a derived
// class changes what the base decides: a count hook that keeps an object alive, an
// initialization hook that must run once, and handles that must name the whole object.
#include <gtest/gtest.h>

#include <cstdint>

#include "Base/MemoryContainer.h"
#include "Coders/LZH/LZHCollection.h"
#include "Coders/LZH/LZHObject.h"
#include "Common/ModuleInnerObject.h"

namespace {

struct Lifetime {
    int destroyed = 0;
    int initialized = 0;
    int uninitialized = 0;
};

// Reports the copy of the count it is given; optionally overrides the copy on release.
class HookedObject : public Common::ModuleInnerObject {
public:
    HookedObject(Lifetime& lifetime, int32_t releaseOverride = -1000)
        : lifetime(lifetime), releaseOverride(releaseOverride) {}
    ~HookedObject() override { ++lifetime.destroyed; }

    void OnRelease(int32_t* count) override {
        if (releaseOverride != -1000) *count = releaseOverride;
    }
    uint32_t OnInitialize() override {
        ++lifetime.initialized;
        return 1;
    }
    void OnUninitialize() override { ++lifetime.uninitialized; }

    Lifetime& lifetime;
    int32_t releaseOverride;
};

TEST(CountHook, ReleaseHookThatReportsOneKeepsTheObjectAlive) {
    Lifetime lifetime;
    auto* object = new HookedObject(lifetime, 1);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->Release(), 1) << "the changed copy is what Release returns";
    EXPECT_EQ(lifetime.destroyed, 0) << "and what Release tests for zero";
    EXPECT_EQ(object->refCount, 0);
    object->releaseOverride = -1000;
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(lifetime.destroyed, 1);
}

TEST(CountHook, ReleaseHookThatReportsZeroDestroysEarly) {
    Lifetime lifetime;
    auto* object = new HookedObject(lifetime, 0);
    object->AddRef();
    object->AddRef();
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(lifetime.destroyed, 1);
}

TEST(CountHook, InitializeRunsTheHookOnceAndDestructionUndoesIt) {
    Lifetime lifetime;
    auto* object = new HookedObject(lifetime);
    object->initWord = 0x55;
    object->Initialize();
    EXPECT_EQ(object->initWord, 0u);
    EXPECT_EQ(object->initialized, 1u);
    object->initWord = 0x55;
    object->Initialize();
    EXPECT_EQ(lifetime.initialized, 1);
    EXPECT_EQ(object->initWord, 0x55u) << "an initialized object is left alone";

    object->Uninitialize();
    object->Uninitialize();
    EXPECT_EQ(lifetime.uninitialized, 1);
    object->Initialize();
    EXPECT_EQ(lifetime.initialized, 2);
    object->AddRef();
    object->Release();
    // The base destructor clears the flag; the derived hook is gone by then.
    EXPECT_EQ(lifetime.destroyed, 1);
    EXPECT_EQ(lifetime.uninitialized, 1);
}

TEST(CountHook, HandlesNameTheWholeObject) {
    auto* coder = new LZHObject;
    EXPECT_EQ(coder->handle, reinterpret_cast<uintptr_t>(coder));
    EXPECT_EQ(Common::Coder::InnerObject::FromHandle(coder->handle), coder);
    EXPECT_EQ(static_cast<Common::ReferenceCounter*>(coder)->AddRef(), 1);
    EXPECT_EQ(Common::Coder::InnerObject::FromHandle(coder->handle)->Release(), 0);

    LZHCollection collection;
    EXPECT_EQ(collection.handle, reinterpret_cast<uintptr_t>(&collection));
}

TEST(CountHook, MemoryContainerReleasesOnlyBuffersItOwns) {
    // A buffer released that it does not own, or kept that it does, shows up as a double
    // free or a leak in the sanitizer build.
    static uint8_t foreign[8];
    for (uint32_t mode : {0u, 3u}) {
        auto* container = new Base::MemoryContainer;
        container->data = foreign;
        container->size = sizeof foreign;
        container->mode = mode;
        delete container;
    }
    for (uint32_t mode : {1u, 2u}) {
        auto* container = new Base::MemoryContainer;
        container->data = new uint8_t[32];
        container->size = 32;
        container->mode = mode;
        delete container;
    }
}

}  // namespace
