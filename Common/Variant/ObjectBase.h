// Common base of the property proxies. A proxy of this class itself never binds to a kind
// module and supports nothing.
#pragma once

#include "Common/ModuleObject.h"
#include "Common/Variant/CreateParam.h"

namespace Common::Variant {

class ObjectBase : public ModuleObject<CreateParam> {
public:
    ObjectBase() = default;
    ~ObjectBase() override;

    bool IsSupported(uint32_t value) override;
};

}  // namespace Common::Variant
