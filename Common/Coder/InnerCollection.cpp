/*
 * `started` keeps the value OnStartUp returned, and a failed fill resets it to zero, so a later
 * Start runs both steps again.
 */
#include "Common/Coder/InnerCollection.h"

namespace Common::Coder {

// Virtual dispatch ends at this class here: a derived OnShutDown runs only if Stop came earlier.
InnerCollection::~InnerCollection() { Stop(); }

uint32_t InnerCollection::AcceptCreate(uint32_t) { return 1; }

uint32_t InnerCollection::OnStartUp() { return 1; }

void InnerCollection::OnShutDown() {}

CoderResult InnerCollection::Start() {
    if (started != 0) return ResultOk;
    started = OnStartUp();
    if (started != 0 && !Succeeded(FillCollectionInfo(&collectionInfo))) {
        OnShutDown();
        started = 0;
    }
    return started != 0 ? ResultOk : ResultNotReady;
}

void InnerCollection::Stop() {
    if (started == 0) return;
    collectionInfo.DetachObject();
    OnShutDown();
    started = 0;
}

}  // namespace Common::Coder
