/*
 * Describes the collection to the host and makes its coder objects.
 */
#include "Coders/LZH/LZHCollection.h"

#include <new>

#include "Coders/LZH/LZHObject.h"

// The collection information holds item 0 = 1.
CoderResult LZHCollection::FillCollectionInfo(Common::Helper::CoderCollectionInfo* info) {
    return info->SetNumberItem(1);
}

Common::Coder::InnerObject* LZHCollection::CreateObject(uint32_t) {
    // Null on failed allocation, which Coder_Create turns into ResultCreateFailed.
    return new (std::nothrow) LZHObject;
}

uint32_t LZHCollection::QueryAvailable() { return 1; }
