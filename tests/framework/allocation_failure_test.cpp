// Allocation failures inside the plug-in: every object and array it makes comes from the
// non-throwing allocation functions, which this program replaces so that a chosen one fails.
// A failure must come back as a result code, never as an exception, a crash or an object
// left half made.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "Coders/LZH/CoderApi.h"
#include "host/HostObjects.h"

namespace {

// Number of non-throwing allocations still let through before one fails; -1 for none.
int allocationsBeforeFailure = -1;
int nonThrowingAllocations = 0;

bool FailThisAllocation() {
    ++nonThrowingAllocations;
    if (allocationsBeforeFailure < 0) return false;
    if (allocationsBeforeFailure-- > 0) return false;
    allocationsBeforeFailure = -1;  // one failure only
    return true;
}

void FailAllocation(int index) {
    allocationsBeforeFailure = index;
    nonThrowingAllocations = 0;
}

bool FailureWasUsed() { return allocationsBeforeFailure < 0; }

}  // namespace

// The replacements take their memory from the ordinary allocation functions, so that it pairs
// with the ordinary release functions the plug-in's delete uses.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (FailThisAllocation()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (FailThisAllocation()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override { hostModule = host::MakeHostModule(); }
    void TearDown() override {
        allocationsBeforeFailure = -1;
        Coder_ShutDown();
    }

    void StartUp() { ASSERT_EQ(Coder_StartUp(hostModule.get()), ResultOk); }

    CoderHandle MakeCoder() {
        CoderHandle coder = 0;
        EXPECT_EQ(Coder_Create(&coder, 0, 0), ResultOk);
        EXPECT_EQ(Coder_AddRef(coder), 1);
        return coder;
    }

    host::HostModuleRef hostModule;
};

TEST_F(AllocationFailure, CollectionThatCannotBeMadeLeavesThePluginNotReady) {
    const int32_t own = hostModule->refCount;
    FailAllocation(0);
    EXPECT_EQ(Coder_StartUp(hostModule.get()), ResultOk);
    EXPECT_TRUE(FailureWasUsed());
    EXPECT_EQ(hostModule->refCount, own + 1) << "the host module object is held all the same";
    HostHandle info = 0;
    EXPECT_EQ(Coder_QueryCollectionInfo(&info), ResultNotReady);
    CoderHandle coder = 0x77;
    EXPECT_EQ(Coder_Create(&coder, 0, 0), ResultNotReady);

    // A later start-up makes the collection.
    StartUp();
    EXPECT_EQ(hostModule->refCount, own + 1);
    EXPECT_EQ(Coder_QueryCollectionInfo(&info), ResultOk);
    EXPECT_NE(info, 0u);
}

TEST_F(AllocationFailure, CoderThatCannotBeMadeIsReportedAndNothingIsStored) {
    StartUp();
    CoderHandle coder = 0x77;
    FailAllocation(0);
    EXPECT_EQ(Coder_Create(&coder, 0, 0), ResultCreateFailed);
    EXPECT_TRUE(FailureWasUsed());
    EXPECT_EQ(coder, 0u);

    CoderHandle source = MakeCoder();
    CoderHandle clone = 0x77;
    FailAllocation(0);
    EXPECT_EQ(Coder_Clone(source, &clone), ResultCreateFailed);
    EXPECT_EQ(clone, 0u);
    // The source is untouched and can still be cloned.
    ASSERT_EQ(Coder_Clone(source, &clone), ResultOk);
    EXPECT_EQ(Coder_AddRef(clone), 1);
    EXPECT_EQ(Coder_Release(clone), 0);
    EXPECT_EQ(Coder_Release(source), 0);
}

// Fails each allocation an Init makes in turn, until an Init makes fewer allocations than the
// index, and checks that every failure leaves an open run with no engine.
void SweepInitFailures(CoderHandle coder, HostHandle options, bool uncompress) {
    auto init = [&](CoderBufferInfo* record) {
        return uncompress ? Coder_InitUncompress(coder, options, record)
                          : Coder_InitCompress(coder, options, record);
    };
    auto final = [&] { return uncompress ? Coder_FinalUncompress(coder) : Coder_FinalCompress(coder); };
    std::vector<uint8_t> out(0x50002);
    uint32_t produced = 0;
    auto buffer = [&] {
        return uncompress ? Coder_UncompressBuffer(coder, out.data(), static_cast<uint32_t>(out.size()), &produced)
                          : Coder_CompressBuffer(coder, out.data(), static_cast<uint32_t>(out.size()), &produced);
    };

    int failures = 0;
    for (int index = 0; index < 64; ++index) {
        SCOPED_TRACE("allocation " + std::to_string(index));
        CoderBufferInfo record{};
        FailAllocation(index);
        const CoderResult r = init(&record);
        if (!FailureWasUsed()) {
            allocationsBeforeFailure = -1;
            EXPECT_EQ(r, ResultOk);
            EXPECT_EQ(final(), ResultOk);
            break;
        }
        ++failures;
        EXPECT_EQ(r, ResultNoEngine);
        EXPECT_EQ(buffer(), ResultNoEngine) << "no engine may be kept";
        EXPECT_EQ(final(), ResultNoEngine);
    }
    EXPECT_GE(failures, 2) << "the engine and at least one array";
}

TEST_F(AllocationFailure, EngineThatCannotBeMadeGivesNoEngine) {
    StartUp();
    CoderHandle coder = MakeCoder();
    const HostHandle options = hostModule->MakeOptionBag(6);
    SweepInitFailures(coder, options, true);
    SweepInitFailures(coder, options, false);
    EXPECT_EQ(hostModule->RefCount(options), 1);
    EXPECT_EQ(Coder_Release(coder), 0);
    hostModule->ReleaseHandle(options);
}

}  // namespace
