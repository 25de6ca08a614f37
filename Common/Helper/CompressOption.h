// The option bag of a compression or decompression run, handed over by the host. Item 2 holds
// the method. A bag that this proxy creates itself gets an empty sub-bag as item 3.
#pragma once

#include <cstdint>

#include "Common/Variant/Property.h"

namespace Common::Helper {

class CompressOption : public Variant::Property {
public:
    static constexpr uint32_t MethodKey = 2;
    static constexpr uint32_t SubBagKey = 3;

    CompressOption() = default;
    ~CompressOption() override;

    void OnCreated() override;

    // Item 2 as an integer; 0 when there is no bag, no item 2, or the host cannot read it.
    int32_t GetMethod();
};

}  // namespace Common::Helper
