// Base of the plug-in's single collection object: it describes the plug-in's coders to the
// host through the collection information bag and makes new coder objects. The module's global
// pointer owns it; nothing counts it.
#pragma once

#include <cstdint>

#include "Common/CoderTypes.h"
#include "Common/Helper/CoderCollectionInfo.h"
#include "Common/PointerHandleObject.h"
#include "Common/ReferenceCounter.h"

namespace Common::Coder {

class InnerObject;

class InnerCollection : public PointerHandleObject, public ReferenceCounter {
public:
    InnerCollection() = default;
    ~InnerCollection() override;
    // The virtual destructor (from PointerHandleObject) finds the whole object.
    void* DeletingDestructor(uint32_t flags) override { return DestroyObject(this, flags); }

    // Nonzero allows a creation request; every value is accepted here.
    virtual uint32_t AcceptCreate(uint32_t acceptArg);
    virtual CoderResult FillCollectionInfo(Helper::CoderCollectionInfo* info) = 0;
    // A new coder object, or none when it cannot be made.
    virtual InnerObject* CreateObject(uint32_t factoryArg) = 0;
    // Nonzero means the collection may start.
    virtual uint32_t OnStartUp();
    virtual void OnShutDown();

    // Starts once: OnStartUp, then the collection information. ResultOk if started.
    CoderResult Start();
    // Lets go of the collection information bag and shuts down, if started.
    void Stop();

    uint32_t started = 0;
    Helper::CoderCollectionInfo collectionInfo;
};

}  // namespace Common::Coder
