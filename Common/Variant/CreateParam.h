// Parameter block handed to a kind module's Create. The plug-in sets only the first field,
// to 1, when it creates a bag; for values it carries nothing.
#pragma once

#include <cstdint>

namespace Common::Variant {

struct CreateParam {
    uint32_t kind = 0;
    uint32_t reserved[3] = {};
};

}  // namespace Common::Variant
