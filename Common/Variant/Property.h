// Proxy of a host-side bag of keyed items. Items are written as values made for the purpose:
// the value is created, set from a typed cell and stored under its key, and the bag then keeps
// it alive. A bag that has no host object yet is created by its first item.
#pragma once

#include <cstdint>

#include "Common/Helper/HostModule.h"
#include "Common/Variant/ObjectBase.h"

namespace Common::Variant {

class Property : public ObjectBase {
public:
    Property() = default;
    ~Property() override;

    void AttachModule() override;
    // True when the host's bag module answers yes for the value.
    bool IsSupported(uint32_t value) override;

    // Item 0 as a 32-bit number (type code 5).
    CoderResult SetNumberItem(int32_t number);
    // A 32-bit zero (type code 3).
    CoderResult SetZeroItem(uint32_t key);
    // A zero-ended UTF-16 text (type code 13); the host copies it.
    CoderResult SetTextItem(uint32_t key, const char16_t* text);
    // Another bag (type code 8); ResultUnboundObject if that bag has no host object.
    CoderResult SetBagItem(uint32_t key, const Property& bag);

protected:
    Helper::BagModule* Bags() const { return static_cast<Helper::BagModule*>(module); }
    // Writes one item: the cell's address and size go to the value module unchanged.
    CoderResult SetValueItem(uint32_t key, uint32_t typeCode, const void* cell, uint32_t size);
    // Makes a new sub-bag and stores it in this bag under key (the result is not used).
    void AddSubBag(uint32_t key);
};

}  // namespace Common::Variant
