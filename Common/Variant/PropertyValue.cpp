/*
 * Binds the value proxy to the held host module, if any; destruction detaches its object.
 */
#include "Common/Variant/PropertyValue.h"

#include "Common/HeldHostModule.h"

namespace Common::Variant {

PropertyValue::~PropertyValue() { DetachObject(); }

void PropertyValue::AttachModule() {
    if (heldHostModule != nullptr) SetModule(heldHostModule->valueModule);
}

}  // namespace Common::Variant
