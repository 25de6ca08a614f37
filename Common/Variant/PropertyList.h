// Proxy of a host-side list value. It only binds to the host's list module; the plug-in makes no
// object of this kind.
#pragma once

#include "Common/Variant/ObjectBase.h"

namespace Common::Variant {

class PropertyList : public ObjectBase {
public:
    PropertyList() = default;
    ~PropertyList() override;

    void AttachModule() override;
};

}  // namespace Common::Variant
