// The host module object and its kind modules, as the plug-in calls them. The plug-in reaches
// the kind modules through their tables of virtual operations by position, so host and
// plug-in share this one definition; the positions the plug-in does not use are kept as
// named reserved slots. Positions 1-3 are the counting operations of ReferenceCounter.
#pragma once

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
};

// The host module object: a reference-counted object followed by its four kind modules.
// Any pointer may be null.
class HostModuleObject : public Common::ReferenceCounter {
public:
    BagModule* bagModule = nullptr;
    ValueModule* valueModule = nullptr;
    KindModule* listModule = nullptr;
    KindModule* arrayModule = nullptr;
};

}  // namespace Common::Helper
