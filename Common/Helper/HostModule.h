// The binary contract between the plug-in and a host: the host module object and its kind
// modules, as the plug-in calls them. The plug-in reaches them through their tables of virtual
// operations by position, so host and plug-in share this one definition; the positions the
// plug-in does not use are kept as named reserved slots.
//
// The layout is the one a Microsoft compiler gives these classes, and every compiler that
// builds this header (GCC, Clang, MSVC) gives the same, because no class here or in the
// counted base declares a C++ virtual destructor (GCC and Clang would give it two entries,
// MSVC one). On x64 (entry k at byte 8k of the table; fields after the table pointer):
//
//   entry  position  kind modules                      (host module object: entries 0-2 only)
//     0       1      DeletingDestructor(uint32_t flags), returns the object's address
//     1       2      OnAddRef(int32_t* count)
//     2       3      OnRelease(int32_t* count)
//     3       4      Create(HostHandle* out, CreateParam* param)
//     4       5      AddRefObject(HostHandle)
//     5       6      ReleaseObject(HostHandle)
//    6-10    7-11    reserved (7: a handle and a 32-bit value)
//    11      12      bag: GetItem(bag, key, HostHandle* value)       value: reserved
//    12      13      bag: SetItem(bag, key, value)                   value: SetValue(value, type, cell, size)
//   13-14   14-15    reserved
//    15      16      bag: QuerySupport(uint32_t)                     value: reserved
//    16      17      value: GetInteger(value, int32_t* out)
//
//   offset 0: table pointer; 8: refCount (int32_t); host module object: bag, value, list and
//   array module pointers at 16, 24, 32, 40.
//
// A Release that brings a count to 0 calls entry 0 with flags bit 0 set (DeleteFreesMemory):
// the object destroys itself and frees its memory with its own side's allocator. A host built
// by MSVC meets this with ordinary classes whose virtual destructor comes first and whose
// operations follow in position order.
//
// Calls: on x64 Windows, MSVC, mingw-w64 GCC and Clang pass `this` of a member call first and
// then the arguments in the one x64 convention (RCX, RDX, R8, R9, then the stack), so a call
// through these tables reaches a member function of either compiler without a thunk. (32-bit
// x86 would need the thiscall convention on both sides; it is not built.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/CoderTypes.h"
#include "Common/ReferenceCounter.h"
#include "Common/Variant/CreateParam.h"

namespace Common::Helper {

// Value type codes the plug-in passes to SetValue.
inline constexpr uint32_t ValueTypeZero = 3;    // cell: 32-bit number (0), size 4
inline constexpr uint32_t ValueTypeNumber = 5;  // cell: 32-bit number, size 4
inline constexpr uint32_t ValueTypeBag = 8;     // cell: HostHandle of a bag, size 4
inline constexpr uint32_t ValueTypeText = 13;   // cell: address of a zero-ended UTF-16 text, size 0

// A concrete kind module implements DeletingDestructor (Common::DestroyObject does it for the
// most-derived class) and must not declare a virtual destructor.
class KindModule : public Common::ReferenceCounter {
public:
    // 4: make a new host object; bit 0 set and a nonzero handle on success. The new object
    // holds no reference yet.
    virtual CoderResult Create(HostHandle* out, Common::Variant::CreateParam* param) = 0;
    // 5, 6: take or drop one host reference. AddRefObject may be given 0.
    virtual CoderResult AddRefObject(HostHandle object) = 0;
    virtual CoderResult ReleaseObject(HostHandle object) = 0;
    // 7: an operation on an object and a 32-bit value; the plug-in never calls it.
    virtual CoderResult Reserved7(HostHandle /*object*/, uint32_t /*value*/) { return ResultNotImplemented; }
    virtual CoderResult Reserved8() { return ResultNotImplemented; }
    virtual CoderResult Reserved9() { return ResultNotImplemented; }
    virtual CoderResult Reserved10() { return ResultNotImplemented; }
    virtual CoderResult Reserved11() { return ResultNotImplemented; }

protected:
    ~KindModule() = default;
};

class BagModule : public KindModule {
public:
    // 12: the handle of the value under key, or 0.
    virtual CoderResult GetItem(HostHandle bag, uint32_t key, HostHandle* value) = 0;
    // 13: store value under key; the bag keeps the value alive.
    virtual CoderResult SetItem(HostHandle bag, uint32_t key, HostHandle value) = 0;
    virtual CoderResult Reserved14() { return ResultNotImplemented; }
    virtual CoderResult Reserved15() { return ResultNotImplemented; }
    // 16: a query on a 32-bit value, 1 meaning yes; the plug-in never calls it.
    virtual CoderResult QuerySupport(uint32_t /*value*/) { return 0; }

protected:
    ~BagModule() = default;
};

class ValueModule : public KindModule {
public:
    virtual CoderResult Reserved12() { return ResultNotImplemented; }
    // 13: set the value from a typed cell (see the type codes above).
    virtual CoderResult SetValue(HostHandle value, uint32_t typeCode, const void* cell, uint32_t size) = 0;
    virtual CoderResult Reserved14() { return ResultNotImplemented; }
    virtual CoderResult Reserved15() { return ResultNotImplemented; }
    virtual CoderResult Reserved16() { return ResultNotImplemented; }
    // 17: read the value as a signed 32-bit integer.
    virtual CoderResult GetInteger(HostHandle value, int32_t* out) = 0;

protected:
    ~ValueModule() = default;
};

// The host module object: a reference-counted object followed by its four kind modules.
// Any pointer may be null. Like a kind module, a concrete one implements DeletingDestructor.
class HostModuleObject : public Common::ReferenceCounter {
public:
    BagModule* bagModule = nullptr;
    ValueModule* valueModule = nullptr;
    KindModule* listModule = nullptr;
    KindModule* arrayModule = nullptr;

protected:
    ~HostModuleObject() = default;
};

// The offsets a host relies on: the table pointer, then refCount, then (host module object)
// the four module pointers, none sharing the counted base's tail padding. offsetof on these
// polymorphic classes is what every supported compiler lays out; GCC and Clang only warn that
// the language leaves it to them.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
inline constexpr size_t HostPointerSize = sizeof(void*);
static_assert(offsetof(KindModule, refCount) == HostPointerSize);
static_assert(offsetof(HostModuleObject, refCount) == HostPointerSize);
static_assert(offsetof(HostModuleObject, bagModule) == 2 * HostPointerSize);
static_assert(offsetof(HostModuleObject, valueModule) == 3 * HostPointerSize);
static_assert(offsetof(HostModuleObject, listModule) == 4 * HostPointerSize);
static_assert(offsetof(HostModuleObject, arrayModule) == 5 * HostPointerSize);
static_assert(sizeof(HostModuleObject) == 6 * HostPointerSize);
static_assert(HostPointerSize != 8 || (offsetof(HostModuleObject, refCount) == 8 &&
                                       offsetof(HostModuleObject, bagModule) == 16 &&
                                       offsetof(HostModuleObject, arrayModule) == 40),
              "on x64: refCount at 8, the module pointers at 16, 24, 32, 40");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

}  // namespace Common::Helper
