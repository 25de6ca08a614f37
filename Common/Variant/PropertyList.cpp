/*
 * Binds the list proxy to the held host module, if any; destruction detaches its object.
 */
#include "Common/Variant/PropertyList.h"

#include "Common/HeldHostModule.h"

namespace Common::Variant {

PropertyList::~PropertyList() { DetachObject(); }

void PropertyList::AttachModule() {
    if (heldHostModule != nullptr) SetModule(heldHostModule->listModule);
}

}  // namespace Common::Variant
