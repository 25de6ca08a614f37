// Allocations on the compressor's hot path. Only InitCompress may allocate (the window, the
// item buffer and the dictionary); the buffer calls of a run, however they suspend and resume,
// must take no memory at all. This program replaces every allocation function and counts the
// calls made while a run's buffer calls are in progress. The engine is linked in directly so
// that the replacements are certain to see its allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "Coders/LZH/engine/EngineParameters.h"
#include "ReviewInputs.h"

namespace {

bool counting = false;
int allocationsWhileCounting = 0;

void* Allocate(std::size_t size) {
    if (counting) ++allocationsWhileCounting;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// The releases pair with the allocations above (malloc and free); the compiler cannot see that
// a replaced operator delete only ever gets memory from a replaced operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace encoder_review {
namespace {

// Counts allocations only inside its scope.
class CountAllocations {
public:
    CountAllocations() { counting = true; }
    ~CountAllocations() { counting = false; }
};

struct AllocationCase {
    const char* name;
    Bytes input;
    std::vector<size_t> blockSizes;  // repeated
    bool flushWithLastBlock;
};

void PrintTo(const AllocationCase& c, std::ostream* os) { *os << c.name; }

class HotPathAllocation : public testing::TestWithParam<AllocationCase> {};

TEST_P(HotPathAllocation, BufferCallsOfARunAllocateNothing) {
    const AllocationCase& c = GetParam();
    LZHCoderFrozen engine;
    CoderBufferInfo info{};
    ASSERT_EQ(engine.InitCompress(&info, 0), ResultOk);

    std::vector<uint8_t> out(LZHEngine::OutputChunkSize);
    size_t offset = 0;
    size_t streamSize = 0;
    int chunks = 0;
    int inputRequests = 0;
    allocationsWhileCounting = 0;
    for (size_t index = 0;; ++index) {
        const size_t size = std::min(c.blockSizes[index % c.blockSizes.size()], c.input.size() - offset);
        const bool inputDone = offset + size == c.input.size();
        const bool flushNow = inputDone && (size == 0 || c.flushWithLastBlock);
        CoderResult result = 0;
        {
            CountAllocations scope;
            engine.PrepareCompressBuffer(size != 0 ? c.input.data() + offset : nullptr, static_cast<uint32_t>(size));
            if (flushNow) engine.FlushCompressBuffer();
            do {
                uint32_t produced = 0;
                result = engine.CompressBuffer(out.data(), LZHEngine::OutputChunkSize, &produced);
                streamSize += produced;
                if (result == ResultOk) ++chunks;
            } while (result == ResultOk);
        }
        ASSERT_EQ(result, ResultInputConsumed);
        offset += size;
        if (flushNow) break;
        ++inputRequests;
    }
    EXPECT_EQ(allocationsWhileCounting, 0);
    // The run went through the suspensions this test is about.
    EXPECT_GT(chunks, 0);
    EXPECT_GT(inputRequests, 2);
    EXPECT_GT(streamSize, 0u);
    engine.FinalCompress();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HotPathAllocation,
    testing::Values(AllocationCase{"FullBlocks", Words(120000, 11) + Letters(80000, 11, 16), {16384}, false},
                    AllocationCase{"MixedBlocksFlushWithLast", Letters(150000, 12, 256), {16384, 1, 0, 300, 16128}, true},
                    AllocationCase{"ExactRefills", Letters(100000, 13, 64), {256}, false}),
    [](const testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace encoder_review
