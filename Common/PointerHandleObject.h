// Publishes an object's own address as the handle by which the host names it. Classes whose
// objects the host names by handle take this as their first base, so the handle is the address
// of the whole object and can be turned back into it without any table of live objects.
#pragma once

#include <cstdint>

namespace Common {

class PointerHandleObject {
public:
    PointerHandleObject() : handle(reinterpret_cast<uintptr_t>(this)) {}
    PointerHandleObject(const PointerHandleObject&) = delete;
    PointerHandleObject& operator=(const PointerHandleObject&) = delete;
    virtual ~PointerHandleObject() = default;

    const uintptr_t handle;
};

}  // namespace Common
