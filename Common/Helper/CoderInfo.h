// The coder information bag: what the host reads about one coder. A new bag gets an empty
// sub-bag as item 10 before anything else.
#pragma once

#include "Common/Variant/Property.h"

namespace Common::Helper {

class CoderInfo : public Variant::Property {
public:
    static constexpr uint32_t SubBagKey = 10;

    CoderInfo() = default;
    ~CoderInfo() override;

    void OnCreated() override;
};

}  // namespace Common::Helper
