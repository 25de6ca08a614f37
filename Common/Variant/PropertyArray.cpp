/*
 * Binds to the array module of the held host module object; without one it stays unbound.
 */
#include "Common/Variant/PropertyArray.h"

#include "Common/HeldHostModule.h"

namespace Common::Variant {

PropertyArray::~PropertyArray() { DetachObject(); }

void PropertyArray::AttachModule() {
    if (heldHostModule != nullptr) SetModule(heldHostModule->arrayModule);
}

}  // namespace Common::Variant
