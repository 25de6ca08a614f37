#include "Common/Variant/Property.h"

#include "Common/HeldHostModule.h"
#include "Common/Variant/PropertyValue.h"

namespace Common::Variant {

using namespace Common::Helper;

namespace {

// Bags are created with the first field of the parameter set to 1.
CreateParam BagCreateParam() {
    CreateParam param;
    param.kind = 1;
    return param;
}

}  // namespace

Property::~Property() { DetachObject(); }

void Property::AttachModule() {
    if (heldHostModule != nullptr) SetModule(heldHostModule->bagModule);
}

bool Property::IsSupported(uint32_t value) {
    return module != nullptr && Bags()->QuerySupport(value) == 1;
}

CoderResult Property::SetNumberItem(int32_t number) {
    return SetValueItem(0, ValueTypeNumber, &number, sizeof number);
}

CoderResult Property::SetZeroItem(uint32_t key) {
    const int32_t zero = 0;
    return SetValueItem(key, ValueTypeZero, &zero, sizeof zero);
}

CoderResult Property::SetTextItem(uint32_t key, const char16_t* text) {
    // The cell holds the text's address; the size 0 tells the host to read up to the zero.
    return SetValueItem(key, ValueTypeText, &text, 0);
}

CoderResult Property::SetBagItem(uint32_t key, const Property& bag) {
    if (bag.objectHandle == 0) {
        lastResult = ResultUnboundObject;
        return lastResult;
    }
    const HostHandle handle = bag.objectHandle;
    return SetValueItem(key, ValueTypeBag, &handle, sizeof handle);
}

CoderResult Property::SetValueItem(uint32_t key, uint32_t typeCode, const void* cell, uint32_t size) {
    if (objectHandle == 0) {
        CreateParam param = BagCreateParam();
        const CoderResult made = EnsureObject(&param);
        if (!Succeeded(made)) return made;
    }

    PropertyValue value;
    CreateParam nothing;
    CoderResult r = value.EnsureObject(&nothing);
    if (Succeeded(r)) r = value.Values()->SetValue(value.objectHandle, typeCode, cell, size);
    lastResult = r;
    if (Succeeded(r)) lastResult = Bags()->SetItem(objectHandle, key, value.objectHandle);
    // The temporary proxy drops its reference on the value now: the bag holds it.
    return lastResult;
}

void Property::AddSubBag(uint32_t key) {
    Property subBag;
    CreateParam param = BagCreateParam();
    subBag.EnsureObject(&param);
    SetBagItem(key, subBag);
}

}  // namespace Common::Variant
