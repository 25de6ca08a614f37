/*
 * Ties a proxy to one kind module and at most one host object, keeping a reference on each.
 * Creating and attaching both bind first, through the derived AttachModule, which is expected to
 * call SetModule. The object is let go before the module, because the module carries out the host
 * release.
 */
#include "Common/ModuleObject.h"

namespace Common {

template <typename TParam>
ModuleObject<TParam>::~ModuleObject() {
    // Virtual calls no longer reach derived classes here, so their destructors detach first and
    // this call then finds handle 0.
    DetachObject();
    ResetModule();
}

template <typename TParam>
void ModuleObject<TParam>::AttachModule() {}

template <typename TParam>
void ModuleObject<TParam>::OnCreated() {}

template <typename TParam>
void ModuleObject<TParam>::OnReservedNotification1(uint32_t) {}

template <typename TParam>
void ModuleObject<TParam>::OnAttached(HostHandle) {}

template <typename TParam>
void ModuleObject<TParam>::OnReservedNotification2(uint32_t) {}

template <typename TParam>
CoderResult ModuleObject<TParam>::CreateHostObject(HostHandle* out, Param* param) {
    return module->Create(out, param);
}

template <typename TParam>
CoderResult ModuleObject<TParam>::ForwardObjectValue(uint32_t value) {
    if (module == nullptr) return ResultNoHostObject;
    return module->Reserved7(objectHandle, value);
}

template <typename TParam>
CoderResult ModuleObject<TParam>::AddRefObject() {
    return module->AddRefObject(objectHandle);
}

template <typename TParam>
CoderResult ModuleObject<TParam>::ReleaseObject() {
    return module->ReleaseObject(objectHandle);
}

template <typename TParam>
void ModuleObject<TParam>::OnHandleChanged() {}

template <typename TParam>
void ModuleObject<TParam>::OnModuleChanged(Helper::KindModule*, Helper::KindModule*) {}

template <typename TParam>
void ModuleObject<TParam>::OnReferenced() {}

template <typename TParam>
void ModuleObject<TParam>::OnDetach() {}

template <typename TParam>
void ModuleObject<TParam>::OnModuleAttached() {}

template <typename TParam>
void ModuleObject<TParam>::OnModuleDetached() {}

template <typename TParam>
void ModuleObject<TParam>::DetachObject() {
    lastResult = ResultOk;
    if (module == nullptr || objectHandle == 0) return;
    if (ownsReference != 0) ReleaseObject();
    // OnDetach still sees the old handle; OnHandleChanged sees 0.
    OnDetach();
    objectHandle = 0;
    OnHandleChanged();
}

template <typename TParam>
CoderResult ModuleObject<TParam>::ResetModule() {
    DetachObject();
    Helper::KindModule* oldModule = module;
    // This may destroy the module, so OnModuleChanged may use oldModule only if a caller holds
    // another reference, as SetModule does.
    if (oldModule != nullptr) oldModule->Release();
    module = nullptr;
    OnModuleDetached();
    OnModuleChanged(oldModule, nullptr);
    return lastResult;
}

template <typename TParam>
CoderResult ModuleObject<TParam>::SetModule(Helper::KindModule* newModule) {
    if (newModule == module) {
        lastResult = ResultOk;
        return lastResult;
    }
    // The old module must outlive the switch: the notifications below still name it.
    Helper::KindModule* oldModule = module;
    // With a count of 1, this makes 2, ResetModule brings it back to 1, and the last Release
    // destroys the module after the notifications.
    if (oldModule != nullptr) oldModule->AddRef();
    ResetModule();
    module = newModule;
    if (newModule != nullptr) newModule->AddRef();
    OnModuleAttached();
    OnModuleChanged(oldModule, newModule);
    if (oldModule != nullptr) oldModule->Release();
    return lastResult;
}

template <typename TParam>
CoderResult ModuleObject<TParam>::BindModule() {
    if (module != nullptr) return ResultOk;
    AttachModule();
    if (module == nullptr) {
        lastResult = ResultNoHostObject;
        return lastResult;
    }
    // A bind through SetModule has already reported this change, so overrides must tolerate a
    // repeat.
    OnModuleChanged(nullptr, module);
    return ResultOk;
}

template <typename TParam>
CoderResult ModuleObject<TParam>::EnsureObject(Param* param) {
    if (!Succeeded(BindModule())) return lastResult;
    if (objectHandle != 0) {
        lastResult = ResultOk;
        return lastResult;
    }
    lastResult = CreateHostObject(&objectHandle, param);
    if (Succeeded(lastResult)) {
        // The handle is already set, so items added by OnCreated go into this object instead of
        // creating another.
        OnCreated();
        OnHandleChanged();
        if (ownsReference != 0) {
            // Item writes in OnCreated may have left a failure here; the creation itself
            // succeeded.
            lastResult = ResultOk;
            AddRefObject();
            OnReferenced();
        }
    }
    return lastResult;
}

template <typename TParam>
CoderResult ModuleObject<TParam>::AttachObject(HostHandle object) {
    if (!Succeeded(BindModule())) return lastResult;
    // The old reference goes before the new one is taken, so re-attaching the same handle needs
    // another holder to keep the object alive.
    DetachObject();
    objectHandle = object;
    if (ownsReference != 0) {
        AddRefObject();
        OnReferenced();
    }
    OnAttached(object);
    OnHandleChanged();
    return lastResult;
}

// The members are defined only in this source, so another parameter type needs its own
// instantiation here.
template class ModuleObject<Variant::CreateParam>;

}  // namespace Common
