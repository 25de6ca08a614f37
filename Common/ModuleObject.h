// The root of every proxy of a host-side property object. A proxy binds to the host's kind
// module for its kind, either creates the host object or attaches to one the host handed over,
// and gives back its references when it lets go. It holds one reference on its kind module
// while bound and, as every proxy of this plug-in does, one host reference on its object.
//
// The derived classes fix which kind module they bind to (AttachModule) and react to changes
// through the On... notifications, which are empty here.
#pragma once

#include <cstdint>

#include "Common/CoderTypes.h"
#include "Common/Helper/HostModule.h"
#include "Common/Variant/CreateParam.h"

namespace Common {

template <typename TParam>
class ModuleObject {
public:
    using Param = TParam;

    ModuleObject() = default;
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;
    virtual ~ModuleObject();

    // Binds to the kind module of this class through the held host module object; nothing
    // happens without one, or in classes that never bind.
    virtual void AttachModule();
    virtual bool IsSupported(uint32_t value) = 0;
    // The host object has just been made (inside EnsureObject, before it is referenced).
    virtual void OnCreated();
    virtual void OnReservedNotification1(uint32_t value);
    virtual void OnAttached(HostHandle handle);
    virtual void OnReservedNotification2(uint32_t value);
    virtual CoderResult CreateHostObject(HostHandle* out, Param* param);
    // Passes the object and a value to the kind module's seventh operation.
    virtual CoderResult ForwardObjectValue(uint32_t value);
    virtual CoderResult AddRefObject();
    virtual CoderResult ReleaseObject();
    virtual void OnHandleChanged();
    virtual void OnModuleChanged(Helper::KindModule* oldModule, Helper::KindModule* newModule);
    virtual void OnReferenced();
    virtual void OnDetach();
    virtual void OnModuleAttached();
    virtual void OnModuleDetached();

    // Each of these also leaves its result in lastResult.
    CoderResult SetModule(Helper::KindModule* newModule);
    CoderResult ResetModule();
    // Makes the host object unless the proxy already stands for one.
    CoderResult EnsureObject(Param* param);
    // Stands for the given host object from now on (also for 0, which means none).
    CoderResult AttachObject(HostHandle object);
    // Drops the host reference on the object and forgets it; the kind module stays bound.
    void DetachObject();

    Helper::KindModule* module = nullptr;
    HostHandle objectHandle = 0;
    CoderResult lastResult = ResultOk;
    uint32_t ownsReference = 1;

protected:
    // Binds to a kind module if the proxy has none yet; ResultOk or ResultNoHostObject.
    CoderResult BindModule();
};

extern template class ModuleObject<Variant::CreateParam>;

}  // namespace Common
