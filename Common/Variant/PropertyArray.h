// Proxy of a host-side array value. It only binds to the host's array module; the plug-in makes no
// object of this kind.
#pragma once

#include "Common/Variant/ObjectBase.h"

namespace Common::Variant {

class PropertyArray : public ObjectBase {
public:
    PropertyArray() = default;
    ~PropertyArray() override;

    void AttachModule() override;
};

}  // namespace Common::Variant
