// The table entries and field offsets of the host objects, as a host built by another compiler
// lays them out: one entry per operation, the deleting destructor at entry 0. A C++ virtual
// destructor slipped into the counted base or a kind module would give GCC and Clang two
// entries for it and move every later operation by one; this test sees that on the compilers
// of the Itanium C++ ABI, where a pointer to a virtual member function holds 1 + the byte
// offset of its entry. (The Microsoft-ABI test host checks the same from the other side.)
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Common/Helper/HostModule.h"

namespace {

using Common::ReferenceCounter;
using Common::Helper::BagModule;
using Common::Helper::HostModuleObject;
using Common::Helper::KindModule;
using Common::Helper::ValueModule;

#if (defined(__x86_64__) || defined(__i386__)) && !defined(_MSC_VER)

// The table entry (from 0) that a virtual member function occupies.
template <typename Member>
ptrdiff_t EntryOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(ptrdiff_t));
    ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
    EXPECT_EQ(words[0] & 1, 1) << "not a virtual member function";
    return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

TEST(HostObjectLayout, EveryOperationSitsAtItsPositionMinusOne) {
    struct Expected {
        const char* operation;
        ptrdiff_t entry;
        ptrdiff_t actual;
    };
    const Expected table[] = {
        {"DeletingDestructor", 0, EntryOf(&ReferenceCounter::DeletingDestructor)},
        {"OnAddRef", 1, EntryOf(&ReferenceCounter::OnAddRef)},
        {"OnRelease", 2, EntryOf(&ReferenceCounter::OnRelease)},
        {"Create", 3, EntryOf(&KindModule::Create)},
        {"AddRefObject", 4, EntryOf(&KindModule::AddRefObject)},
        {"ReleaseObject", 5, EntryOf(&KindModule::ReleaseObject)},
        {"Reserved7", 6, EntryOf(&KindModule::Reserved7)},
        {"Reserved11", 10, EntryOf(&KindModule::Reserved11)},
        {"GetItem", 11, EntryOf(&BagModule::GetItem)},
        {"SetItem", 12, EntryOf(&BagModule::SetItem)},
        {"QuerySupport", 15, EntryOf(&BagModule::QuerySupport)},
        {"SetValue", 12, EntryOf(&ValueModule::SetValue)},
        {"GetInteger", 16, EntryOf(&ValueModule::GetInteger)},
    };
    for (const Expected& e : table) EXPECT_EQ(e.actual, e.entry) << e.operation;
}

#endif

// A Release that brings a host object to 0 destroys it once, through entry 0, asking for the
// memory to be freed as well; the object frees itself, with its own allocator.
struct DestructionLog {
    int calls = 0;
    uint32_t flags = 0;
};

class LoggedHostModule final : public HostModuleObject {
public:
    explicit LoggedHostModule(DestructionLog& log) : log(log) {}
    void* DeletingDestructor(uint32_t flags) override {
        ++log.calls;
        log.flags = flags;
        return Common::DestroyObject(this, flags);
    }
    DestructionLog& log;
};

TEST(HostObjectLayout, ReleaseToZeroCallsEntryZeroOnceWithTheFreeBit) {
    DestructionLog log;
    auto* object = new LoggedHostModule(log);
    object->AddRef();
    object->AddRef();
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.flags, Common::DeleteFreesMemory);
}

}  // namespace
