// Intrusive reference count shared by the plug-in's objects and the host's module objects.
// Both sides run the same protocol on each other's objects, so the field and the first three
// virtual operations (deleting destructor, OnAddRef, OnRelease) must stay in this order; the
// binary layout they give, and why, is declared in Common/Helper/HostModule.h.
#pragma once

#include <cstdint>

namespace Common {

// Bit of the DeletingDestructor flags that asks for the memory to be freed as well.
inline constexpr uint32_t DeleteFreesMemory = 1;

class ReferenceCounter {
public:
    ReferenceCounter() = default;
    ReferenceCounter(const ReferenceCounter&) = delete;
    ReferenceCounter& operator=(const ReferenceCounter&) = delete;

    // Table entry 0, in the form a Microsoft compiler gives a virtual destructor (its "scalar
    // deleting destructor"): destroys the whole object and, with DeleteFreesMemory set, frees
    // it with the allocator of the side that made it; returns the address it was called on.
    // It stands in for a C++ virtual destructor, which GCC and Clang would give two entries.
    virtual void* DeletingDestructor(uint32_t flags) = 0;

    // Notifications after a change of the count. They receive a copy of the new count; a
    // derived class may change the copy, and the changed copy is what AddRef and Release
    // return and what Release tests for zero.
    virtual void OnAddRef(int32_t* /*count*/) {}
    virtual void OnRelease(int32_t* /*count*/) {}

    int32_t AddRef() {
        refCount = refCount + 1;
        int32_t copy = refCount;
        OnAddRef(&copy);
        return copy;
    }

    // The Release that brings the count to exactly 0 destroys the object through entry 0, so
    // it is freed by the side that made it. Below zero nothing is destroyed.
    int32_t Release() {
        refCount = refCount - 1;
        int32_t copy = refCount;
        OnRelease(&copy);
        if (copy == 0) {
            refCount = 0;
            DeletingDestructor(DeleteFreesMemory);
            return 0;
        }
        return copy;
    }

    int32_t refCount = 0;

protected:
    // Not virtual: destruction goes through DeletingDestructor, and a virtual destructor here
    // would change the table the host shares.
    ~ReferenceCounter() = default;
};

// The body of a DeletingDestructor for a class whose destructor reaches the whole object: the
// most-derived class, or a class with a virtual destructor of its own.
template <typename T>
void* DestroyObject(T* object, uint32_t flags) {
    void* const address = object;
    if ((flags & DeleteFreesMemory) != 0) {
        delete object;
    } else {
        object->~T();
    }
    return address;
}

}  // namespace Common
