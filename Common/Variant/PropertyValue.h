// Proxy of a single host-side value. The plug-in uses it only for a moment: to write an item
// into a bag, or to read one back.
#pragma once

#include "Common/Helper/HostModule.h"
#include "Common/Variant/ObjectBase.h"

namespace Common::Variant {

class PropertyValue : public ObjectBase {
public:
    PropertyValue() = default;
    ~PropertyValue() override;

    void AttachModule() override;

    Helper::ValueModule* Values() const { return static_cast<Helper::ValueModule*>(module); }
};

}  // namespace Common::Variant
