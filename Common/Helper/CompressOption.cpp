/*
 * Reads the method out of the host's option bag through a short-lived value proxy, with 0 standing
 * for any failure.
 */
#include "Common/Helper/CompressOption.h"

#include "Common/Variant/PropertyValue.h"

namespace Common::Helper {

CompressOption::~CompressOption() { DetachObject(); }

void CompressOption::OnCreated() { AddSubBag(SubBagKey); }

int32_t CompressOption::GetMethod() {
    if (objectHandle == 0 || module == nullptr) return 0;

    HostHandle item = 0;
    Variant::PropertyValue value;
    CoderResult r = Bags()->GetItem(objectHandle, MethodKey, &item);
    // AttachObject takes its own host reference, which the local proxy gives back on return.
    if (Succeeded(r) && item != 0) r = value.AttachObject(item);
    lastResult = r;

    // Still 0 when the lookup, the item or the binding failed.
    if (value.objectHandle == 0) return 0;
    int32_t method = 0;
    value.lastResult = value.Values()->GetInteger(value.objectHandle, &method);
    // A failed read may have left anything in method.
    return Succeeded(value.lastResult) ? method : 0;
}

}  // namespace Common::Helper
