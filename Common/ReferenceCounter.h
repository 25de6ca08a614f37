// Intrusive reference count shared by the plug-in's objects and the host's module objects.
// Both sides run the same protocol on each other's objects, so the field and the first three
// virtual operations (destructor, OnAddRef, OnRelease) must stay in this order.
#pragma once

#include <cstdint>

namespace Common {

class ReferenceCounter {
public:
    ReferenceCounter() = default;
    ReferenceCounter(const ReferenceCounter&) = delete;
    ReferenceCounter& operator=(const ReferenceCounter&) = delete;
    virtual ~ReferenceCounter() = default;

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

    // The Release that brings the count to exactly 0 destroys the object through its virtual
    // destructor, so it is freed by the side that made it. Below zero nothing is destroyed.
    int32_t Release() {
        refCount = refCount - 1;
        int32_t copy = refCount;
        OnRelease(&copy);
        if (copy == 0) {
            refCount = 0;
            delete this;
            return 0;
        }
        return copy;
    }

    int32_t refCount = 0;
};

}  // namespace Common
